#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace vb {

// The low three bits pick the button set, e.g. vbYesNo + vbQuestion = 36, 36 & 7 = 4, giving
// {vbYes, vbNo}. Values 6 and 7 fall to the default {vbOK}, so the list is never empty and its
// first entry can serve as the box's default answer.
std::vector<int> MsgBoxAnswers(int flags) {
    switch (MsgButtonsOf(flags)) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

// Pairs are read two parts at a time. "工程文件(*.brc)|*.brc|All|*.a;*.b" gives "工程文件(*.brc)" as it is
// and "All (*.a *.b)". An empty filter text gives no filters at all.
QStringList QtNameFilters(const QString& vbFilter) {
    QStringList out;
    if (vbFilter.isEmpty()) return out;
    const QStringList parts = vbFilter.split('|');
    for (int i = 0; i < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        // An odd part count leaves a last description without a pattern, and it lists every file
        // ("*").
        QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QStringLiteral("*");
        if (pattern.isEmpty()) pattern = QStringLiteral("*");
        // Qt separates the patterns of one filter by spaces. Empty pieces from ";;" are dropped.
        QString patterns = pattern.split(';', Qt::SkipEmptyParts).join(' ');
        // A pair with no description is described by its patterns, e.g. "|*.mid" gives "*.mid
        // (*.mid)".
        if (desc.isEmpty()) desc = patterns;
        // A description that already ends with its patterns in brackets is taken as it is.
        if (desc.endsWith(QStringLiteral("(") + patterns + QStringLiteral(")")))
            out << desc;
        else
            out << desc + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// QtDialogs

namespace {
// Every dialog stands on top, as the page and lyrics windows do, so that they never hide it.
void KeepOnTop(QDialog& dialog) { dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true); }

// Whether a file name is one the filter of a file dialog lists (every name when there is none).
bool MatchesFilter(const QStringList& nameFilters, const QString& fileName) {
    if (nameFilters.isEmpty()) return true;
    for (const QString& filter : nameFilters) {
        // The last bracket pair is used, so a description that has brackets of its own earlier
        // still yields the patterns. A filter without brackets is taken whole as patterns.
        const qsizetype open = filter.lastIndexOf('('), close = filter.lastIndexOf(')');
        const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
        if (QDir::match(patterns.split(' ', Qt::SkipEmptyParts), fileName)) return true;
    }
    return false;
}

// A box as narrow as a short message ("导入完成") leaves its title no room in the window manager's
// title bar beside the bar's icon and buttons: the bar shows "…" or nothing. The box is made at
// least as wide as its title needs there.
void MakeRoomForTitle(QMessageBox& box) {
    // Only a grid layout gets the spacer; any other layout leaves the box at its natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont bar = box.font();
    bar.setBold(true);
    // The title is measured in the box's font made bold, plus kTitleBarControlsWidth (160 pixels)
    // for the bar's icon and buttons.
    const int width = QFontMetrics(bar).horizontalAdvance(box.windowTitle()) + kTitleBarControlsWidth;
    // A zero-height spacer in a new row spanning every column sets a minimum width without adding
    // visible height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
}  // namespace

QWidget* QtDialogs::Owner() const {
    // With no parent the dialog has no owner at all.
    if (!parent_) return nullptr;
    QWidget* main = parent_->window();
    QWidget* owner = main;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Candidates are shown, unminimised windows parented directly to the main window.
        if (w == main || w->parentWidget() != main || !w->isVisible() || w->isMinimized()) continue;
        // Only windows kept on top qualify, and dialogs are excluded.
        if (!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) || qobject_cast<QDialog*>(w)) continue;
        // The first candidate replaces the main window, and an active one replaces any earlier
        // pick. With the page and lyrics windows both shown and the lyrics window active, the
        // owner is the lyrics window. If none is active, the first in topLevelWidgets order wins.
        if (owner == main || w->isActiveWindow()) owner = w;
    }
    return owner;
}

// A box given no title shows the program's name: the caption of the window that owns the boxes.
QString QtDialogs::BoxTitle(const QString& title) const {
    if (!title.isEmpty()) return title;
    // The parent's window caption comes next; the application name is used only when it too is
    // empty.
    if (parent_ && !parent_->window()->windowTitle().isEmpty()) return parent_->window()->windowTitle();
    return QApplication::applicationName();
}

int QtDialogs::MsgBox(const QString& prompt, int flags, const QString& title) {
    QMessageBox box(Owner());
    box.setText(prompt);
    box.setWindowTitle(BoxTitle(title));
    // Icon values other than the four known ones, e.g. 80, get no icon.
    switch (MsgIconOf(flags)) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    KeepOnTop(box);
    // vbSystemModal blocks every window of the application, not only the owner.
    if (MsgIsSystemModal(flags)) box.setWindowModality(Qt::ApplicationModal);
    // Each Qt button is kept beside its runtime answer so the clicked button can be mapped back.
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (int answer : MsgBoxAnswers(flags)) {
        QString text;
        // OK, Retry and Ignore keep the accept role. Cancel and Abort reject, and Yes/No take
        // their own roles.
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        switch (answer) {
        case vbOK: text = QStringLiteral("确定"); break;
        case vbCancel: text = QStringLiteral("取消"); role = QMessageBox::RejectRole; break;
        case vbAbort: text = QStringLiteral("中止"); role = QMessageBox::RejectRole; break;
        case vbRetry: text = QStringLiteral("重试"); break;
        case vbIgnore: text = QStringLiteral("忽略"); break;
        case vbYes: text = QStringLiteral("是"); role = QMessageBox::YesRole; break;
        case vbNo: text = QStringLiteral("否"); role = QMessageBox::NoRole; break;
        }
        buttons.push_back({box.addButton(text, role), answer});
    }
    MakeRoomForTitle(box);
    // The first button is the default; MsgBoxAnswers never returns an empty list.
    box.setDefaultButton(buttons.front().first);
    // Escape answers Cancel where the box has one, OK on a box with only OK.
    for (auto& b : buttons)
        if (b.second == vbCancel || (buttons.size() == 1)) box.setEscapeButton(b.first);
    box.exec();
    for (auto& b : buttons)
        if (box.clickedButton() == b.first) return b.second;
    // Closed without a button: the Cancel answer where there is one, else the first button.
    for (auto& b : buttons)
        if (b.second == vbCancel) return vbCancel;
    return buttons.front().second;
}

QString QtDialogs::InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    // Cancel and an empty OK both come back as "".
    return InputBoxOrCancel(prompt, title, defaultText).value_or(QString());
}

std::optional<QString> QtDialogs::InputBoxOrCancel(const QString& prompt, const QString& title,
                                                   const QString& defaultText) {
    QInputDialog dlg(Owner());
    KeepOnTop(dlg);
    dlg.setWindowTitle(BoxTitle(title));
    dlg.setLabelText(prompt);
    dlg.setTextValue(defaultText);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    // Only an accepted dialog returns text, which may be "".
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue();
}

std::optional<QString> QtDialogs::fileDialog(const FileRequest& r, bool save) {
    QFileDialog dlg(Owner(), r.title);
    KeepOnTop(dlg);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The commands ask their own overwrite question.
    if (save) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex counts from 1, so 2 selects filters[1]. Out-of-range indexes leave the
        // dialog's own choice.
        int i = r.filterIndex - 1;
        if (i >= 0 && i < filters.size()) dlg.selectNameFilter(filters[i]);
    }
    QFileInfo name(r.fileName);
    // initDir wins over the folder of an absolute file name. A relative name sets no folder.
    if (!r.initDir.isEmpty())
        dlg.setDirectory(r.initDir);
    else if (name.isAbsolute())
        dlg.setDirectory(name.absolutePath());
    // A name the filter does not take is not proposed: the dialog would list that file beside the
    // filter's own (the last name of the shared dialog may be a project under a MIDI filter).
    if (!r.fileName.isEmpty() && MatchesFilter(filters, name.fileName())) dlg.selectFile(name.fileName());
    if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
    dlg.setLabelText(QFileDialog::Accept, save ? QStringLiteral("保存") : QStringLiteral("打开"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    // Cancel, or acceptance with nothing selected, reads as cancelled.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    // Separators are turned native, e.g. backslashes on Windows.
    return QDir::toNativeSeparators(dlg.selectedFiles().front());
}

std::optional<QString> QtDialogs::ShowOpen(const FileRequest& r) { return fileDialog(r, false); }
std::optional<QString> QtDialogs::ShowSave(const FileRequest& r) { return fileDialog(r, true); }

std::optional<Colour> QtDialogs::ShowColor(Colour initial) {
    QColorDialog dlg(ToQColor(initial), Owner());
    KeepOnTop(dlg);
    // An invalid colour counts as cancelled.
    if (dlg.exec() != QDialog::Accepted || !dlg.selectedColor().isValid()) return std::nullopt;
    return FromQColor(dlg.selectedColor());
}

std::optional<FontChoice> QtDialogs::ShowFont(const FontChoice& initial) {
    // The dialog lists installed families only: a name that stands for one ("宋体") is shown as the
    // family it resolves to, and that family kept gives the name back as it was given.
    const QString family = initial.name.isEmpty() ? QString() : QFontInfo(QFont(initial.name)).family();
    QFont f;
    if (!family.isEmpty()) f.setFamily(family);
    // A size of zero or less opens the dialog at 9 points.
    f.setPointSizeF(initial.size > 0 ? initial.size : 9);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    QFontDialog dlg(f, Owner());
    KeepOnTop(dlg);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = dlg.selectedFont();
    // If "宋体" resolved to family X and X is still chosen, "宋体" is returned. Choosing family Y
    // returns Y.
    const QString name = !family.isEmpty() && chosen.family() == family ? initial.name : chosen.family();
    return FontChoice{name, chosen.pointSizeF(), chosen.bold(), chosen.italic()};
}

void QtDialogs::Beep() { QApplication::beep(); }

// ---------------------------------------------------------------------------------------------
// ScriptedDialogs

namespace {
ScriptedDialogs::Call makeCall(const QString& kind, const QString& prompt = QString(),
                               const QString& title = QString()) {
    ScriptedDialogs::Call c;
    c.kind = kind;
    c.prompt = prompt;
    c.title = title;
    return c;
}
}  // namespace

// Beep is recorded with an empty prompt and title.
void ScriptedDialogs::Beep() { calls.push_back(makeCall(QStringLiteral("Beep"))); }

std::vector<ScriptedDialogs::Call> ScriptedDialogs::MsgBoxCalls() const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind == QLatin1String("MsgBox")) out.push_back(c);
    return out;
}

int ScriptedDialogs::MsgBox(const QString& prompt, int flags, const QString& title) {
    Call c = makeCall(QStringLiteral("MsgBox"), prompt, title);
    c.buttons = MsgButtonsOf(flags);
    c.icon = MsgIconOf(flags);
    c.systemModal = MsgIsSystemModal(flags);
    calls.push_back(c);
    // The hook sees the call already in `calls` before the answer is taken, so it may still change
    // the queues.
    if (whileMessageBoxOpen) whileMessageBoxOpen(c);
    // Queued answers are returned as given, even one the box's buttons could not produce.
    if (!msgBoxAnswers.empty()) {
        int a = msgBoxAnswers.front();
        msgBoxAnswers.pop_front();
        return a;
    }
    // With an empty queue and defaultMsgBoxAnswer 0, vbYesNoCancel answers vbYes.
    return defaultMsgBoxAnswer != 0 ? defaultMsgBoxAnswer : MsgBoxAnswers(flags).front();
}

QString ScriptedDialogs::InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return InputBoxOrCancel(prompt, title, defaultText).value_or(QString());
}

std::optional<QString> ScriptedDialogs::InputBoxOrCancel(const QString& prompt, const QString& title,
                                                         const QString& defaultText) {
    Call c = makeCall(QStringLiteral("InputBox"), prompt, title);
    c.defaultText = defaultText;
    calls.push_back(c);
    if (!inputAnswers.empty()) {
        const std::optional<QString> a = std::move(inputAnswers.front());
        inputAnswers.pop_front();
        // A queued nothing stands for Cancel.
        return a ? std::optional<QString>(*a) : std::nullopt;
    }
    // An empty queue answers defaultInputAnswer, or else the default text, as if OK were pressed.
    return defaultInputAnswer ? *defaultInputAnswer : defaultText;
}

namespace {
// An empty queue gives nothing, which the file, colour and font dialogs read as cancelled.
template <class T>
std::optional<T> takeAnswer(std::deque<std::optional<T>>& q) {
    std::optional<T> a;
    if (!q.empty()) {
        a = std::move(q.front());
        q.pop_front();
    }
    return a;
}
}  // namespace

std::optional<QString> ScriptedDialogs::ShowOpen(const FileRequest& r) {
    // The file name goes in the call's prompt; the whole request is kept in `file`.
    Call c = makeCall(QStringLiteral("Open"), r.fileName, r.title);
    c.file = r;
    calls.push_back(c);
    // Open and Save draw from the same fileAnswers queue, so answers must be queued in the order
    // of both kinds of call.
    return takeAnswer(fileAnswers);
}

std::optional<QString> ScriptedDialogs::ShowSave(const FileRequest& r) {
    Call c = makeCall(QStringLiteral("Save"), r.fileName, r.title);
    c.file = r;
    calls.push_back(c);
    return takeAnswer(fileAnswers);
}

std::optional<Colour> ScriptedDialogs::ShowColor(Colour initial) {
    // The initial colour is recorded as its number in the prompt.
    calls.push_back(makeCall(QStringLiteral("Color"), QString::number(initial)));
    return takeAnswer(colorAnswers);
}

std::optional<FontChoice> ScriptedDialogs::ShowFont(const FontChoice& initial) {
    calls.push_back(makeCall(QStringLiteral("Font"), initial.name));
    return takeAnswer(fontAnswers);
}

// ---------------------------------------------------------------------------------------------
// CommonDialog

FileRequest CommonDialog::request() const {
    // The fields follow FileRequest's member order: title, filter, filterIndex, initDir, fileName,
    // defaultExt.
    return FileRequest{DialogTitle, Filter, FilterIndex, InitDir, FileName, DefaultExt};
}

bool CommonDialog::ShowOpen() {
    // Cancel leaves FileName as it was, so the next request proposes the same name.
    auto r = dialogs_->ShowOpen(request());
    if (!r) return false;
    FileName = *r;
    return true;
}

bool CommonDialog::ShowSave() {
    auto r = dialogs_->ShowSave(request());
    if (!r) return false;
    FileName = *r;
    return true;
}

bool CommonDialog::ShowColor() {
    auto r = dialogs_->ShowColor(Color);
    if (!r) return false;
    Color = *r;
    return true;
}

bool CommonDialog::ShowFont() {
    // All four font properties go in, and on success all four are replaced together.
    auto r = dialogs_->ShowFont(FontChoice{FontName, FontSize, FontBold, FontItalic});
    if (!r) return false;
    FontName = r->name;
    FontSize = r->size;
    FontBold = r->bold;
    FontItalic = r->italic;
    return true;
}

}  // namespace vb
