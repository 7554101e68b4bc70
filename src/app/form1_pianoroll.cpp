// The piano roll: the keyboard and the canvas with its rows, grid and note labels, the editor-window
// box on the song ruler, drawing and selecting on the canvas, the note labels' moves, resizes and
// double-click, the on-screen keys, the canvas keys, the note menu and the editor's toolbar button.
#include "app/form1.h"

#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>

#include "document/lyrics.h"
#include "platform/keys.h"
#include "platform/vbtext.h"

namespace app {

using editing::RowToSemitone;
using vb::Round;

namespace {

// Captions of the note menu, in item order. Each position is the index that Label18_MouseDown
// switches on and that Picture6_KeyDown passes for its shortcuts. For example, Ctrl+X runs item 0
// and Ctrl+D runs item 3.
const char* const kMenuCaptions[editing::kNoteMenuItems] = {
    "剪切 Ctrl+X", "复制 Ctrl+C", "粘贴 Ctrl+V", "删除 Ctrl+D", "撒消",     "时间拉升", "插入歌词",
    "全选",        "升高半音 ↑",  "降低半音 ↓",  "清除歌词",    "反选",     "量化对齐", "换气处理",
    "清除重叠",    "填满时值",    "复制歌词",    "粘贴歌词",    "恢复",     "键盘输入", "自动分句"};
// Caption of item 19 while keyboard entry is on. The caption itself is the on/off state:
// Labnot_MouseDown compares against it, and case 19 of Label18_MouseDown swaps it with the plain
// caption.
const QString kKeyboardEntryOn = QString::fromUtf8("√键盘输入");
// Pixel height of one menu row. The menu panel is this times the item count plus 4. For example,
// 21 items give 21*16+4 = 340.
constexpr int kMenuItemHeight = 16;

// Runs `fn` when the watched widget loses the keyboard focus.
class FocusOutWatch : public QObject {
public:
    // With withinWindowOnly set, a focus loss caused by the window itself losing activation
    // (ActiveWindowFocusReason) does not run fn. Only a move of the focus inside the window does.
    FocusOutWatch(QObject* parent, std::function<void()> fn, bool withinWindowOnly = false)
        : QObject(parent), fn_(std::move(fn)), withinWindowOnly_(withinWindowOnly) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // The filter never consumes the event: it returns false, so the widget still handles its
        // own focus-out.
        if (e->type() == QEvent::FocusOut &&
            !(withinWindowOnly_ && static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason))
            fn_();
        return false;
    }

private:
    std::function<void()> fn_;
    bool withinWindowOnly_;
};

// Rounds with vb::Round and then converts to int. Pointer and label coordinates become whole
// pixels this way before any division or comparison.
int Whole(double v) { return int(Round(v)); }

}  // namespace

// Builds the note menu, the outline shapes and the on-screen keys, and then wires every piano-roll
// event to its Form1 handler. It must run before the roll is first laid out, since LayoutPianoRoll
// moves the keys and labels configured here.
void Form1::BindPianoRollHandlers() {
    // The menu lies over the canvas and scrolls with it.
    MoveToContainer(Picture11, Picture6.widget());
    // A Top of -5000 parks the menu off the canvas. Elsewhere a negative Picture11.Top() is read
    // as "menu closed", for example in the Label18 MouseDown binding below.
    Picture11.Move(0, -5000, 104, editing::kNoteMenuItems * kMenuItemHeight + 4);
    Picture11.SetBorderStyle(1);
    Picture11.SetBackColor(0xF0F0F0);
    for (int i = 0; i < editing::kNoteMenuItems; ++i) {
        Label18[i].SetCaption(QString::fromUtf8(kMenuCaptions[i]));
        Label18[i].Move(2, 2 + kMenuItemHeight * i, 98, kMenuItemHeight);
        Label18[i].SetBackStyle(0);
        // A press on a menu row is not passed on to the canvas under it. Without this, choosing an
        // item would also run Picture6_MouseDown and clear the selection the item acts on.
        Label18[i].widget()->setAttribute(Qt::WA_NoMousePropagation);
    }
    // Shape5 is the outline that follows the pointer and shows a note being drawn, moved or
    // resized.
    Shape5.Move(0, 0, 24, 20);
    Shape5.SetBorderColor(0x808080);
    // Shape6 is the right-button rubber band. It is parked 20 px right of the canvas at 1x1 and is
    // put back there after every band in Picture6_MouseUp.
    Shape6.Move(Picture6.Width() + 20, 0, 1, 1);
    Shape6.SetBorderColor(0x000000);
    Picture6.widget()->setCursor(Qt::CrossCursor);
    // The canvas and the keyboard scroll under the rulers and the tool panel; the play and stop
    // buttons lie over the panel while the roll is open.
    for (vb::Control* c : std::initializer_list<vb::Control*>{&Picture1, &HScroll1, &HScroll2, &Picture8, &Picture9,
                                                               &VScroll2, &VScroll3, &Check2, &Command3})
        c->widget()->raise();
    Label14.SetMouseUnits(15);
    // Labels take their own presses; the containers never see them.
    for (QWidget* w : {Label14.widget()}) w->setAttribute(Qt::WA_NoMousePropagation);
    // The label pool runs from 0 to kNoteLabelPool inclusive. RefreshPianoRoll fills labels from
    // index 1 up, and NoteLabelCount is the last index in use.
    for (int i = 0; i <= editing::kNoteLabelPool; ++i) {
        Labnot[i].widget()->setAttribute(Qt::WA_NoMousePropagation);
        Labnot[i].SetBorderStyle(1);
    }
    for (int i = 0; i <= editing::kRecordLabelPool; ++i) Lably[i].widget()->setAttribute(Qt::WA_NoMousePropagation);
    // The keyboard-entry marker shows over the notes and lets every click through to them.
    Image1.SetPicture(editing::EntryMarkerPicture());
    // The marker is drawn over the notes but lets presses pass through, so a click on the marked
    // note still reaches that note's label.
    Image1.widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The canvas keeps the keyboard focus: the roll's buttons take none.
    for (vb::Control* c : std::initializer_list<vb::Control*>{&Chely, &Chegd, &Command5, &VScroll2, &VScroll3})
        c->widget()->setFocusPolicy(Qt::NoFocus);
    // On-screen keys are Label13 entries indexed by note number. Black keys get white text on
    // black and white keys the reverse, so the caption marker set in Label13_MouseDown is readable
    // on both.
    for (int n = editing::kLowestKey; n <= editing::kHighestKey; ++n) {
        vb::Label& key = Label13[n];
        key.widget()->setAttribute(Qt::WA_NoMousePropagation);
        key.SetBorderStyle(1);
        key.SetBackColor(editing::IsBlackKey(n) ? 0x000000 : 0xFFFFFF);
        key.SetForeColor(editing::IsBlackKey(n) ? 0xFFFFFF : 0x000000);
    }

    VScroll2.Change = [this](int) { VScroll2_Change(); };
    VScroll3.Change = [this](int) { VScroll3_Change(); };
    Label14.MouseDown = [this](int, int b, int s, double x, double y) { Label14_MouseDown(b, s, x, y); };
    Label14.MouseMove = [this](int, int b, int s, double x, double y) { Label14_MouseMove(b, s, x, y); };
    Label14.MouseUp = [this](int, int b, int s, double x, double y) { Label14_MouseUp(b, s, x, y); };
    Picture1.DblClick = [this](int) { Picture1_DblClick(); };
    // The piano-roll ruler and panel give the keys back to the canvas.
    Picture8.MouseUp = [this](int, int, int, double, double) {
        if (Picture6.Visible()) Picture6.SetFocus();
    };
    Picture9.MouseUp = [this](int, int, int, double, double) { Picture6.SetFocus(); };
    Picture6.MouseDown = [this](int, int b, int s, double x, double y) { Picture6_MouseDown(b, s, x, y); };
    Picture6.MouseMove = [this](int, int b, int s, double x, double y) { Picture6_MouseMove(b, s, x, y); };
    Picture6.MouseUp = [this](int, int b, int s, double x, double y) { Picture6_MouseUp(b, s, x, y); };
    Picture6.KeyDown = [this](int, int k, int s) { Picture6_KeyDown(k, s); };
    Picture6.KeyUp = [this](int, int k, int s) { Picture6_KeyUp(k, s); };
    // Losing the focus releases every key held on the computer keyboard, since the canvas will not
    // receive their key-up events.
    Picture6.widget()->installEventFilter(new FocusOutWatch(Picture6.widget(), [this] { Picture6_LostFocus(); }));
    // A message box asked from a menu command takes the window's focus without closing the menu.
    Picture11.widget()->installEventFilter(
        new FocusOutWatch(Picture11.widget(), [this] { Picture11.SetTop(-5000); }, true));
    Labnot.Bind(&vb::Control::MouseDown, [this](int i, int b, int s, double x, double y) { Labnot_MouseDown(i, b, s, x, y); });
    Labnot.Bind(&vb::Control::MouseMove, [this](int i, int b, int s, double x, double y) { Labnot_MouseMove(i, b, s, x, y); });
    Labnot.Bind(&vb::Control::MouseUp, [this](int i, int b, int s, double x, double y) { Labnot_MouseUp(i, b, s, x, y); });
    Labnot.Bind(&vb::Control::DblClick, [this](int i) { Labnot_DblClick(i); });
    for (int n = editing::kLowestKey; n <= editing::kHighestKey; ++n) {
        Label13[n].MouseDown = [this](int i, int b, int s, double x, double y) { Label13_MouseDown(i, b, s, x, y); };
        Label13[n].MouseUp = [this](int i, int b, int s, double x, double y) { Label13_MouseUp(i, b, s, x, y); };
    }
    // After an item runs, the focus returns to the canvas so that note keys and shortcuts keep
    // working. Two cases are skipped: item 6, which focuses the insertion text box, and a menu
    // still open (Top >= 0), which RunTimingTool leaves when a sentence split is declined.
    Label18.Bind(&vb::Control::MouseDown, [this](int i, int b, int s, double x, double y) {
        Label18_MouseDown(i, b, s, x, y);
        // Lyric insertion keeps its text box; a menu left open (a declined split) keeps the focus.
        if (Picture6.Visible() && i != 6 && Picture11.Top() < 0) Picture6.SetFocus();
    });
    Label18.Bind(&vb::Control::MouseMove, [this](int i, int b, int s, double x, double y) { Label18_MouseMove(i, b, s, x, y); });
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void Form1::LayoutPianoRoll() {
    // h is the row pitch in pixels. Rows are drawn h-1 apart, the same spacing VScroll3_Change
    // stores in RollRowHeight for the pointer-to-row division.
    const int h = VScroll3.Value();
    vb::PageSurface& canvas = Picture6.Canvas();
    canvas.SetForeColor(Label15[9].ForeColor());
    canvas.SetPicture(QImage());
    canvas.Cls();
    // Keys start 17 px in. The strip from 0 to 10 holds the mark-row labels placed further down,
    // which are Label13 entries 0, 20 and 1 to 6.
    constexpr int keyLeft = 17;
    for (int n = editing::kLowestKey; n <= editing::kHighestKey; ++n) {
        const editing::RowBox box = editing::KeyBox(n, h);
        const bool black = editing::IsBlackKey(n);
        Label13[n].Move(keyLeft, box.top, black ? 64 : Picture7.Width() - keyLeft, box.height);
        // Black keys are only 64 px wide and are raised so they lie over the white keys they
        // overlap.
        if (black) Label13[n].widget()->raise();
    }
    const int height = editing::RollCanvasHeight(h);
    Picture7.SetHeight(height);
    Picture6.SetHeight(height);
    UpdatePianoRollScroll();
    Line7.SetPoints(Line7.X1(), 0, Line7.X2(), height);
    // Centres the vertical scroll. For example, a Max of 300 sets the value to 150.
    // VScroll2_Change is then called directly so the canvas and keyboard take the matching tops.
    VScroll2.SetValue(int(Round(VScroll2.Max() / 2.0)));
    VScroll2_Change();
    // The row lines become the canvas's background picture. The canvas is drawn when the roll is
    // first shown: until then it holds no pixels.
    struct RowLine {
        double y;
        vb::Colour colour;
    };
    std::vector<RowLine> rows;
    // One line per white row at multiples of h-1. For example, h = 13 gives y = 0, 12, 24, and so
    // on, in colour Label15[9].
    for (int i = 0; i <= editing::kWhiteRows; ++i) rows.push_back({double((h - 1) * i), Label15[9].ForeColor()});
    // Shades one row by adding a line on every other pixel inside it. With h = 13 and row 7, the
    // lines fall at 85, 87, 89, 91, 93 and 95.
    auto shadeRow = [&](int row, vb::Colour colour) {
        for (int i = 1; i <= h - 1; i += 2) rows.push_back({double((h - 1) * row + i), colour});
    };
    // Rows 0, 7, 14, 21, 35, 42 and 49 are shaded in Label15[4]'s colour. Row 28 (e = 4) is
    // skipped here and shaded in Label15[3]'s colour on the next line.
    for (int e = 0; e <= 7; ++e)
        if (e != 4) shadeRow(7 * e, Label15[4].ForeColor());
    shadeRow(28, Label15[3].ForeColor());
    // The mark codes get small labels in the left strip, each placed at the row PitchRowBox gives
    // that code, so every special row is marked beside the keyboard.
    for (int code : {0, 20, 1, 2, 3, 4, 5, 6}) {
        const editing::RowBox box = editing::PitchRowBox(code, h);
        Label13[code].Move(0, box.top, 10, box.height);
    }
    const double width = Picture6.Width();
    // The lambda holds its own copies of the row list and the width. The background can then be
    // painted whenever the canvas needs it, long after this function returns.
    canvas.SetPictureDrawnBy([rows, width](vb::Surface& s) {
        for (const RowLine& r : rows) s.Line(0, r.y, width, r.y, r.colour);
    });
    // The print position ends where the last line ends, as if drawn now.
    if (!rows.empty()) {
        canvas.SetCurrentX(width);
        canvas.SetCurrentY(rows.back().y);
    }
    // Only an open roll moves its note labels to the new row height. Left and width are kept
    // because the horizontal scale does not change with the row pitch.
    if (Picture6.Visible()) {
        for (int k = 1; k <= NoteLabelCount; ++k) {
            const int row = Labnot[k].Tag.toInt();
            const editing::RowBox box = editing::PitchRowBox(song->Notes[song->CurrentPart][row].Pitch, h);
            Labnot[k].Move(Labnot[k].Left(), box.top, Labnot[k].Width(), box.height);
            Labnot[k].SetFontSize(box.height / 1.6);
        }
        DrawPianoRollGrid();
    }
    // The guide line spans the whole new canvas height plus one pixel.
    Line3.SetPoints(Line3.X1(), 0, Line3.X2(), height + 1);
    Picture6.Refresh();
}

// Clears the ruler and canvas drawing and redraws the grid editing::RollGrid gives for the current
// tick window. Bar lines are 12 px ticks on the ruler and use Label15[6]'s colour on the canvas.
// Other lines are 6 px ticks and use Label15[5]'s colour.
void Form1::DrawPianoRollGrid() {
    vb::PageSurface& ruler = Picture8.Canvas();
    vb::PageSurface& canvas = Picture6.Canvas();
    ruler.Cls();
    canvas.Cls();
    const double height = Picture6.Height();
    const std::vector<editing::GridLine> lines = editing::RollGrid(*song, RollViewStart, RollViewEnd, Picture8.Width());
    for (const editing::GridLine& g : lines) {
        ruler.Line(g.x, 0, g.x, g.bar ? 12 : 6, 0);
        canvas.Line(g.x, 0, g.x, height, Label15[g.bar ? 6 : 5].ForeColor());
        if (g.labelled) {
            // A numbered line prints its number starting 8 px left of the line, below the ticks at
            // y 14.
            ruler.SetCurrentX(g.x - 8);
            ruler.SetCurrentY(14);
            ruler.Print(QString::number(g.number));
        }
    }
    Picture8.Refresh();
    Picture6.Refresh();
}

// Turns the editor box on the song ruler into the tick window, then lays out one label per note
// VisibleRows reports in that window. It also redraws the grid, resizes the draw outline and moves
// the cursor lines. It is called after most edits.
void Form1::RefreshPianoRoll() {
    doc::Song& s = *song;
    const editing::RollWindow w =
        editing::WindowFromBox(Label14.Left(), Label14.Width(), Picture1.Width(), s.SongLength, SnapGrid[1]);
    // An empty or negative window leaves the roll and its labels exactly as they were.
    if (w.span() <= 0) return;
    RollViewStart = w.start;
    RollViewEnd = w.end;
    // The box and its outline take the snapped position and width the window implies, so a dragged
    // box lands on whole steps.
    Label14.Move(w.boxLeft, Label14.Top(), w.boxWidth, Label14.Height());
    Shape2.Move(w.boxLeft, 0, w.boxWidth, Shape2.Height());
    RollViewSpan = w.span();

    const int part = s.CurrentPart;
    const int h = VScroll3.Value();
    const double width = Picture6.Width();
    const std::vector<int> rows = editing::VisibleRows(s, part, RollViewStart, RollViewEnd);
    const int verse = std::max(Combo8.ListIndex(), 0);
    int k = 0;
    for (int row : rows) {
        const doc::NoteRecord& n = s.Notes[part][row];
        vb::Label& label = Labnot[++k];
        label.SetBackColor(Label15[n.Selected ? 1 : 0].ForeColor());
        label.Tag = QString::number(row);
        const editing::RowBox box = editing::PitchRowBox(n.Pitch, h);
        // x comes from TickX. Width is the note's share of the window: for example, Length 480 in
        // a span of 7680 on a 960 px canvas gives 60 px.
        label.Move(editing::TickX(n.Start, RollViewStart, RollViewSpan, width), box.top,
                   double(n.Length) / RollViewSpan * width, box.height);
        label.SetFontSize(box.height / 1.6);
        // Only sung notes (pitch above 20) get an opaque background. Mark codes 0 to 20 stay
        // transparent, so only their caption shows on the row.
        label.SetBackStyle(n.Pitch > 20 ? 1 : 0);
        QString caption = n.Lyric;
        // A sentence marker shows the phrase's lyrics for the chosen verse. Dynamics and chosen
        // expressions store a list index in Lyric, so their captions are looked up in Combo7[2]
        // and Combo7[0].
        if (n.Pitch == doc::kSentenceMarker) caption = doc::GetPhraseLyrics(s, part, row, verse);
        else if (n.Pitch == doc::kDynamics) caption = Combo7[2].List(int(vb::Val(n.Lyric)));
        else if (n.Pitch == doc::kChosenExpression) caption = Combo7[0].List(int(vb::Val(n.Lyric)));
        label.SetCaption(caption);
    }
    // Labels left over from a fuller window are moved 500 px beyond the canvas's right edge, and
    // the count shrinks to the labels now in use.
    for (int i = k + 1; i <= NoteLabelCount; ++i) Labnot[i].SetLeft(width + 500);
    NoteLabelCount = int16_t(k);
    if (Chely.Value() == 1) PlaceRecordedBars();
    // The default length of a drawn note follows the snap step, and the pointer outline is resized
    // to show it.
    NewNoteLength = editing::NewNoteLengthFor(SnapGrid[1]);
    Shape5.SetWidth(width * NewNoteLength / RollViewSpan);
    DrawPianoRollGrid();
    // Pixel width of one snap step, which Labnot_MouseMove snaps to. For example, 960 px * 240
    // ticks / 7680 = 30 px.
    RollGridStepWidth = width * SnapGrid[1] / RollViewSpan;
    Line3.SetPoints(-1, 0, -1, Line3.Y2());
    // The cursor lines are placed with the ruler's width, not the canvas's.
    const double cx = editing::TickX(s.CursorTick, RollViewStart, RollViewSpan, Picture8.Width());
    Line6.SetPoints(cx, Line6.Y1(), cx, Line6.Y2());
    Line7.SetPoints(cx, Line7.Y1(), cx, Line7.Y2());
    PlaceStretchBar();
}

// Bottom of the usable area: the title block's top while it is shown, otherwise the screen height.
int Form1::TitleBlockTop() const { return Picture13.Visible() ? int(Picture13.Top()) : ScreenHeightPx; }

void Form1::UpdatePianoRollScroll() {
    // The scroll range is whatever part of the canvas does not fit between kPianoRollTop and the
    // title block. For example, a 900 px canvas over a 600 px band gives a Max of 300, and a
    // canvas that fits gives 0.
    VScroll2.SetMax(std::max(0, int(Picture6.Height()) - (TitleBlockTop() - kPianoRollTop)));
}

void Form1::VScroll2_Change() {
    // The canvas and keyboard move together, so rows stay beside their keys. At value 0 both tops
    // are at 77.
    Picture7.SetTop(77 - VScroll2.Value());
    Picture6.SetTop(77 - VScroll2.Value());
    if (Picture6.Visible()) Picture6.SetFocus();
}

void Form1::VScroll3_Change() {
    // RollRowHeight is one less than the scroll value, matching the h-1 spacing of
    // LayoutPianoRoll.
    RollRowHeight = uint8_t(VScroll3.Value() - 1);
    Shape5.SetHeight(VScroll3.Value());
    LayoutPianoRoll();
    if (Picture6.Visible()) Picture6.SetFocus();
    else if (Picture4[0].Visible()) Picture4[0].SetFocus();
}

// ---------------------------------------------------------------------------------------------
// The editor-window box on the song ruler

void Form1::Label14_MouseDown(int button, int, double x, double) {
    if (button != vb::vbLeftButton) return;
    Text2.SetTop(-5000);
    Picture11.SetTop(-5000);
    MouseDownX = int32_t(Round(x));
}

void Form1::Label14_MouseMove(int button, int, double x, double) {
    // With no button down, the hover zone from EditorBoxZone is stored in the box's Tag. An empty
    // zone means move the whole box; otherwise an edge is resized. The drag below reads that Tag.
    if (button == 0) {
        Label14.Tag = editing::EditorBoxZone(x, Label14.Width());
        Label14.widget()->setCursor(Label14.Tag.isEmpty() ? Qt::SizeAllCursor : Qt::SizeHorCursor);
        return;
    }
    if (button != vb::vbLeftButton) return;
    // While dragging, only the outline Shape2 and the guide Line3 move. The box itself and the
    // view change on release.
    const editing::BoxOutline o =
        editing::DragEditorBox(Label14.Tag, Label14.Left(), Label14.Width(), x - MouseDownX, Picture6.Width());
    Shape2.Move(o.left, 0, o.width, Shape2.Height());
    Line3.SetPoints(o.guideX, 0, o.guideX, Line3.Y2());
}

// Also called by WalkToNextNote and Command4_Editor after they move Shape2, to apply that outline
// as if dragged.
void Form1::Label14_MouseUp(int button, int, double, double) {
    if (button != vb::vbLeftButton) return;
    Line3.SetPoints(-1, 0, -1, Line3.Y2());
    // An outline that still matches the box means nothing moved, so no refresh is done.
    if (Shape2.Left() == Label14.Left() && Shape2.Width() == Label14.Width()) return;
    Label14.Move(Shape2.Left(), Label14.Top(), Shape2.Width(), Label14.Height());
    RefreshPianoRoll();
    if (RollViewSpan > 0) RollRulerScale = Picture8.Width() / RollViewSpan;
    // The scroll step is 5% of the box width. For example, a 200 px box gives a step of 10.
    EditorScrollStep = int16_t(Round(Label14.Width() * 0.05));
    if (Picture6.Visible()) Picture6.SetFocus();
}

// Only while nothing plays: the box jumps to the ruler's marker (Line4) and the editor button is
// toggled.
void Form1::Picture1_DblClick() {
    if (PlayMode != PlayMode::Idle) return;
    Label14.SetLeft(Line4.X1());
    Command4_Click(kEditorButton);
}

// Notes kept selected (a selection saved with the song) count as a selection: the first plain click
// clears them as it clears one made by hand.
void Form1::TakeStoredSelection() {
    const int part = song->CurrentPart;
    for (int i = 0; i < song->Parts[part].NoteCount && !SelectionActive; ++i)
        if (song->Notes[part][i].Selected) SelectionActive = -1;
}

// Toolbar "E": shows or hides the piano roll of the current part.
void Form1::Command4_Editor() {
    // The editor cannot be toggled while PlayMode is ChangePanel.
    if (PlayMode == PlayMode::ChangePanel) return;
    const bool show = !Picture6.Visible();
    ShowPendingPlayState();
    // Roll controls follow the new state; VScroll1 takes the opposite one.
    for (vb::Control* c : std::initializer_list<vb::Control*>{&Picture6, &Picture7, &VScroll2, &VScroll3, &Picture9,
                                                               &Picture8, &Label14, &Shape2})
        c->SetVisible(show);
    VScroll1.SetVisible(!show);
    if (show) {
        TakeStoredSelection();
        Picture6.SetFocus();
        if (Chely.Value() == 1) Chely.SetValue(0);
        Check2.Move(28, 53);
        Command3.Move(68, 53);
        // With Chegd checked, the outline is put one scroll step before the marker, and the
        // release path is used so the window follows. That path refreshes only when the outline
        // differs from the box.
        if (Chegd.Value() == 1) {
            Shape2.SetLeft(Line4.X1() - EditorScrollStep);
            Label14_MouseUp(1, 0, 0, 0);
        } else {
            RefreshPianoRoll();
        }
        Picture6.SetFocus();
    } else {
        // Closing the roll brings the play and stop buttons back to their place and recomputes the
        // part's pitch range and sentences. The play position goes to the marker unless playing.
        // The menu closes and the score is laid out again.
        Check2.Move(16, 344);
        Command3.Move(48, 344);
        UpdatePartPitchRange(song->CurrentPart);
        BuildSentenceLists(song->CurrentPart);
        if (PlayMode != PlayMode::Playing) Picture1_MouseDown(vb::vbLeftButton, 0, Line4.X1(), 0);
        Picture11.SetTop(-5000);
        TypesetScorePages();
    }
}

// ---------------------------------------------------------------------------------------------
// The canvas: drawing, rubber band, menu, keys

namespace {
// A press on a label of the canvas belongs to the label, also where the platform still passes it on.
bool OnCanvasChild(QWidget* canvas, double x, double y) {
    // Coordinates are rounded to whole pixels. Only a visible child counts, so parked or hidden
    // labels do not block a press.
    QWidget* child = canvas->childAt(QPoint(Whole(x), Whole(y)));
    return child && child->isVisible();
}
}  // namespace

void Form1::Picture6_MouseDown(int button, int shift, double x, double y) {
    // rollCanvasPressed_ gates the move and release handlers, so a press that belonged to a label
    // never draws or bands on the canvas.
    rollCanvasPressed_ = !OnCanvasChild(Picture6.widget(), x, y);
    if (!rollCanvasPressed_) return;
    Text2.SetTop(-5000);
    for (int i = 0; i < 3; ++i) Combo7[i].SetTop(-5000);
    Picture11.SetTop(-5000);
    Label20.SetVisible(false);
    Shape7.SetVisible(false);
    const int part = song->CurrentPart;
    // A press without Ctrl or Alt (Shift included) clears the current selection, both the notes'
    // flags and every label's colour.
    if (shift != vb::vbCtrlMask && shift != vb::vbAltMask && SelectionActive) {
        SelectionActive = 0;
        editing::SelectAllRows(*song, part, 0);
        for (int k = 1; k <= NoteLabelCount; ++k) Labnot[k].SetBackColor(Label15[0].ForeColor());
    }
    // Right button: start of a rubber band or menu click. The pointer outline hides until release.
    if (button == vb::vbRightButton) {
        Picture6.widget()->setCursor(Qt::ArrowCursor);
        Shape5.SetVisible(false);
        MouseDownX = int32_t(Round(x));
        MouseDownY = int32_t(Round(y));
    } else if (button == vb::vbLeftButton) {
        // Left button: a note draw starts at the hovered tick. Its pitch sounds only when the row
        // maps into the keyboard's range; otherwise drawPitch_ is 0 and there is nothing to stop
        // later.
        DragStartTick = RollMouseTick;
        drawPitch_ = RowToSemitone(RollMouseRow);
        if (drawPitch_ >= editing::kLowestKey && drawPitch_ <= editing::kHighestKey)
            midiOutShortMsg(NoteOnMessage(part, drawPitch_));
        else
            drawPitch_ = 0;
    }
}

void Form1::Picture6_MouseMove(int button, int shift, double x, double y) {
    const bool ctrl = shift == vb::vbCtrlMask;
    const double width = Picture6.Width();
    // With no button down, the hovered row and snapped tick are tracked and the outline follows
    // them. This is skipped over labels and while the row height is 0, which would divide by zero.
    if (button == 0) {
        if (OnCanvasChild(Picture6.widget(), x, y) || RollRowHeight == 0) return;
        // Row is the pointer's y divided by the row height and clamped to 0 to 255 to fit the
        // byte. For example, y 130 with a height of 12 gives row 10.
        RollMouseRow = uint8_t(std::clamp(Whole(y) / int(RollRowHeight), 0, 255));
        RollMouseTick = editing::PointerTick(x, width, RollViewStart, RollViewSpan, SnapGrid[1], ctrl);
        Shape5.Move(editing::TickX(RollMouseTick, RollViewStart, RollViewSpan, width), RollMouseRow * RollRowHeight);
        return;
    }
    if (!rollCanvasPressed_) return;
    if (button == vb::vbLeftButton) {
        RollMouseTick = editing::PointerTick(x, width, RollViewStart, RollViewSpan, SnapGrid[1], ctrl);
        // The drawn outline grows only once the pointer is at least one tick past the start. For
        // example, ticks 960 to 1440 in a span of 7680 on 960 px give 60 px.
        if (RollMouseTick >= DragStartTick + 1)
            Shape5.SetWidth(width * (RollMouseTick - DragStartTick) / RollViewSpan);
    } else if (button == vb::vbRightButton) {
        // Corners are ordered, so a band dragged up or left still has a positive size.
        int32_t left = MouseDownX, top = MouseDownY, right = Whole(x), bottom = Whole(y);
        if (left > right) editing::SwapValues(left, right);
        if (top > bottom) editing::SwapValues(top, bottom);
        Shape6.Move(left, top, right - left, bottom - top);
    }
}

void Form1::Picture6_MouseUp(int button, int shift, double x, double y) {
    if (!rollCanvasPressed_) return;
    rollCanvasPressed_ = false;
    const int part = song->CurrentPart;
    // With the ruler disabled, a release only stops the note a left press sounded. Nothing is
    // drawn and no menu or band is applied.
    if (!Picture8.Enabled()) {
        if (button == vb::vbLeftButton && drawPitch_) midiOutShortMsg(NoteOffMessage(part, drawPitch_));
        drawPitch_ = 0;
        return;
    }
    if (button == vb::vbRightButton) {
        Picture6.widget()->setCursor(Qt::CrossCursor);
        Shape5.SetVisible(true);
        // A band under 3 px both ways counts as a plain right click, which opens the note menu at
        // the press point.
        if (Shape6.Width() < 3 && Shape6.Height() < 3) {
            int my = Whole(y);
            PlaceNoteMenu(Whole(x), my);
            UpdateNoteMenuState();
        } else {
            const double rl = Shape6.Left(), rt = Shape6.Top(), rw = Shape6.Width(), rh = Shape6.Height();
            bool hit = false;
            for (int k = 1; k <= NoteLabelCount; ++k) {
                vb::Label& l = Labnot[k];
                // Overlap test with strict comparisons: a label that only touches the band's edge
                // is not taken.
                if (!(l.Left() + l.Width() > rl && rl + rw > l.Left() && l.Top() + l.Height() > rt && rt + rh > l.Top()))
                    continue;
                hit = true;
                doc::NoteRecord& n = song->Notes[part][l.Tag.toInt()];
                // Alt toggles each covered note's selection; otherwise every covered note is
                // selected.
                n.Selected = shift == vb::vbAltMask ? (n.Selected ? 0 : -1) : -1;
                l.SetBackColor(Label15[n.Selected ? 1 : 0].ForeColor());
            }
            if (hit) SelectionActive = -1;
        }
        Shape6.Move(Picture6.Width() + 20, 0, 1, 1);
        return;
    }
    // A DragStartTick of -1 means no draw is in progress. It is reset to -1 after each draw.
    if (button != vb::vbLeftButton || DragStartTick == -1) return;
    if (drawPitch_) midiOutShortMsg(NoteOffMessage(part, drawPitch_));
    drawPitch_ = 0;
    // DrawNote may change the length; the result becomes the default for the next note.
    int32_t length = NewNoteLength;
    const editing::DrawResult r = editing::DrawNote(*song, journal, part, DragStartTick, RollMouseTick, RollMouseRow,
                                                    length, int(HScroll4.Value()));
    NewNoteLength = length;
    if (r == editing::DrawResult::Full) {
        Dialogs().MsgBox(editing::FullPartMessage(), vb::vbOKOnly, "提示");
    } else if (r == editing::DrawResult::Drawn) {
        // The drawn note is the part's last row. It gets a new label only while the label pool has
        // room.
        const int row = song->Parts[part].NoteCount - 1;
        if (NoteLabelCount < editing::kNoteLabelPool) {
            const doc::NoteRecord& n = song->Notes[part][row];
            vb::Label& label = Labnot[++NoteLabelCount];
            const double width = Picture6.Width();
            const editing::RowBox box = editing::KeyBox(n.Pitch, VScroll3.Value());
            label.SetCaption(n.Lyric);
            label.Tag = QString::number(row);
            label.Move(editing::TickX(n.Start, RollViewStart, RollViewSpan, width), box.top,
                       double(n.Length) / RollViewSpan * width, box.height);
            label.SetBackColor(Label15[0].ForeColor());
            label.SetBackStyle(1);
            label.SetFontSize(box.height / 1.6);
        }
        // The sentence containing the new note gets its caption updated.
        RefreshPhraseLabels(part, row);
    }
    DragStartTick = -1;
}

void Form1::Picture6_KeyDown(int keyCode, int shift) {
    // A mapped key pressed with no modifier plays its note. A KeyNoteMap entry of 0 means the key
    // is unmapped. NoteKeyDown -1 marks a held note, so auto-repeated presses do not sound it
    // again.
    if (shift == 0 && keyCode >= 0 && keyCode < 256 && KeyNoteMap[size_t(keyCode)] != 0) {
        const int note = KeyNoteMap[size_t(keyCode)];
        if (ResumeDeferredKey(note)) return;
        if (note >= editing::kLowestKey && note <= editing::kHighestKey && NoteKeyDown[size_t(note)] != -1) {
            // Held before the press runs: a first key that starts playback waits in its loop.
            NoteKeyDown[size_t(note)] = -1;
            Label13_MouseDown(note, 1, 0, 0, 0);
        }
        return;
    }
    // Other keys run menu items through the same handler as a click. Arrows and Ctrl+X/C/V/D/Z
    // need the roll open, and undo also needs UndoPosition above 1. Delete and Ctrl+A or Alt+A
    // work regardless.
    const bool ctrl = shift == vb::vbCtrlMask, shown = Picture6.Visible();
    auto item = [this](int index) { Label18_MouseDown(index, 1, 0, 0, 0); };
    switch (keyCode) {
    case vb::vbKeyDelete: item(3); break;
    case 'A':
        if (ctrl) item(7);
        else if (shift == vb::vbAltMask) item(11);
        break;
    case vb::vbKeySpace: if (shift == 0) PlayOrStopBySpace(); break;
    case vb::vbKeyUp: if (shown) item(8); break;
    case vb::vbKeyDown: if (shown) item(9); break;
    case 'X': if (ctrl && shown) item(0); break;
    case 'C': if (ctrl && shown) item(1); break;
    case 'V': if (ctrl && shown) item(2); break;
    case 'D': if (ctrl && shown) item(3); break;
    case 'Z': if (ctrl && shown && journal.UndoPosition > 1) item(4); break;
    default: break;
    }
}

// A held note key ends on its release whatever modifier is held by then.
void Form1::Picture6_KeyUp(int keyCode, int) {
    // Only a key whose note is marked held ends it. DeferKeyRelease may take the release;
    // otherwise the note stops and is marked free.
    if (keyCode < 0 || keyCode >= 256 || KeyNoteMap[size_t(keyCode)] == 0) return;
    const int note = KeyNoteMap[size_t(keyCode)];
    if (note < editing::kLowestKey || note > editing::kHighestKey || NoteKeyDown[size_t(note)] != -1) return;
    if (DeferKeyRelease(note)) return;
    Label13_MouseUp(note, 1, 0, 0, 0);
    NoteKeyDown[size_t(note)] = 0;
}

// The canvas never sees the release of a key held while the focus goes elsewhere.
void Form1::Picture6_LostFocus() {
    // The grace timer's handler runs with true first. Then every note still marked held is stopped
    // and freed.
    KeyReleaseGrace_Timer(true);
    for (int note = editing::kLowestKey; note <= editing::kHighestKey; ++note)
        if (NoteKeyDown[size_t(note)] == -1) {
            Label13_MouseUp(note, 1, 0, 0, 0);
            NoteKeyDown[size_t(note)] = 0;
        }
}

// ---------------------------------------------------------------------------------------------
// Note labels

void Form1::Labnot_MouseDown(int index, int button, int shift, double x, double y) {
    // Any press on a label, whatever the button, closes the entry box and the note menu.
    Text2.SetTop(-5000);
    Picture11.SetTop(-5000);
    if (button != vb::vbLeftButton) return;
    vb::Label& label = Labnot[index];
    const int part = song->CurrentPart;
    const int row = label.Tag.toInt();
    const vb::Colour noteColour = Label15[0].ForeColor(), selectedColour = Label15[1].ForeColor();
    MouseDownX = int32_t(Round(x));
    MouseDownY = int32_t(Round(y));
    // While keyboard entry is on, the marker moves above the pressed label, and its label index
    // and row are remembered.
    if (Label18[19].Caption() == kKeyboardEntryOn) {
        Image1.Move(label.Left(), label.Top() - editing::kEntryMarkerRise);
        Image1.widget()->raise();
        Image1.Tag = QString::number(index);
        EntryMarkRow = row;
    }
    // Ctrl adds the note. Alt toggles it by its current colour. A plain or Shift press clears the
    // old selection first, and Shift then selects the range from the anchor note to this one and
    // refreshes.
    if (shift == vb::vbCtrlMask) {
        label.SetBackColor(selectedColour);
    } else if (shift == vb::vbAltMask) {
        label.SetBackColor(label.BackColor() == selectedColour ? noteColour : selectedColour);
    } else {
        if (SelectionActive) {
            editing::SelectAllRows(*song, part, 0);
            for (int k = 1; k <= NoteLabelCount; ++k) Labnot[k].SetBackColor(noteColour);
        }
        const doc::NoteRecord& n = song->Notes[part][row];
        if (shift == vb::vbShiftMask) {
            editing::SelectRange(*song, part, AnchorNoteStart, AnchorNoteLength, n.Start, n.Length);
            RefreshPianoRoll();
        }
        label.SetBackColor(selectedColour);
        AnchorNoteStart = n.Start;
        AnchorNoteLength = n.Length;
    }
    Shape5.Move(label.Left(), label.Top(), label.Width(), label.Height());
    doc::NoteRecord& n = song->Notes[part][row];
    // The label's colour decides the note's stored Selected flag.
    n.Selected = label.BackColor() == selectedColour ? -1 : 0;
    // Only sung notes (pitch above 20) sound while pressed; mark codes stay silent.
    labelSoundPitch_ = n.Pitch > 20 ? n.Pitch : 0;
    if (labelSoundPitch_) midiOutShortMsg(NoteOnMessage(part, labelSoundPitch_));
    SelectionActive = -1;
}

void Form1::Labnot_MouseMove(int index, int button, int shift, double x, double y) {
    vb::Label& label = Labnot[index];
    if (button == 0) {
        // Hover zone: within 4 px of the left edge is "L", beyond Width-5 is "R", anything else
        // moves. For example, on a 60 px label x<4 is L and x>55 is R.
        NoteDragMode = x < 4 ? "L" : x > label.Width() - 5 ? "R" : "";
        label.widget()->setCursor(NoteDragMode.isEmpty() ? Qt::SizeAllCursor : Qt::SizeHorCursor);
        return;
    }
    if (button != vb::vbLeftButton) return;
    const int dx = Whole(x - MouseDownX), dy = Whole(y - MouseDownY);
    // Movements under 15 px on both axes are ignored, so a click does not nudge the note.
    if (std::abs(dx) < 15 && std::abs(dy) < 15) return;
    // Ctrl bypasses snapping to the grid step.
    auto snap = [&](double v) { return shift == vb::vbCtrlMask ? v : editing::SnapToStep(v, RollGridStepWidth); };
    const double left = label.Left(), width = label.Width();
    if (NoteDragMode.isEmpty()) {
        // A move keeps the width. Positions left of 0 are rejected, and the row changes only with
        // Check5[6] checked.
        const double l = snap(left + dx);
        if (l < 0) return;
        Shape5.SetLeft(l);
        if (Check5[6].Value() == 1 && RollRowHeight > 0) {
            RollMouseRow = uint8_t(std::clamp(Whole(label.Top() + dy) / int(RollRowHeight), 0, 255));
            Shape5.SetTop(RollMouseRow * RollRowHeight);
        }
    } else if (NoteDragMode == "R") {
        // A right-edge resize keeps the left and needs a width of at least 1 px.
        const double w = snap(width + dx);
        if (w < 1) return;
        Shape5.SetLeft(left);
        Shape5.SetWidth(w);
    } else {
        // A left-edge resize keeps the right edge. For example, left 100 and width 60 moved to 120
        // give width 40; a left past 159 is rejected.
        const double l = std::max(snap(left + dx), 0.0);
        if (l > left + width - 1) return;
        Shape5.SetLeft(l);
        Shape5.SetWidth(width - l + left);
    }
}

void Form1::Labnot_MouseUp(int index, int button, int, double x, double y) {
    vb::Label& label = Labnot[index];
    const int part = song->CurrentPart;
    const int row = label.Tag.toInt();
    doc::NoteRecord& n = song->Notes[part][row];
    // A right release selects the note and opens the menu at the pointer with item 6 enabled. The
    // menu's Tag holds the label index, which the lyric insertion reads. The menu takes the focus,
    // so losing it closes the menu.
    if (button == vb::vbRightButton) {
        label.SetBackColor(Label15[1].ForeColor());
        n.Selected = -1;
        SelectionActive = -1;
        int my = Whole(label.Top() + y);
        PlaceNoteMenu(Whole(label.Left() + x), my);
        UpdateNoteMenuState();
        Label18[6].SetEnabled(true);
        Picture11.Tag = QString::number(index);
        Picture11.SetFocus();
        return;
    }
    if (button != vb::vbLeftButton) return;
    if (labelSoundPitch_) midiOutShortMsg(NoteOffMessage(part, labelSoundPitch_));
    labelSoundPitch_ = 0;
    // An outline that matches the label means no change, so nothing is edited.
    if (Shape5.Left() == label.Left() && Shape5.Width() == label.Width() && Shape5.Top() == label.Top()) return;
    const double width = Picture6.Width();
    // Pixels back to ticks. For example, left 120 on 960 px with span 7680 and start 3840 gives
    // 120/960*7680+3840 = 4800.
    const int32_t tick = int32_t(Round(Shape5.Left() / width * RollViewSpan + RollViewStart));
    const int32_t length = int32_t(Round(Shape5.Width() / width * RollViewSpan));
    const int pitch = editing::DroppedPitch(n.Pitch, label.Top(), Shape5.Top(), RollRowHeight);
    bool done;
    if (NoteDragMode.isEmpty()) {
        // A move shifts every selected note by this note's tick and pitch change.
        done = editing::MoveSelectedNotes(*song, journal, part, tick - n.Start, pitch - n.Pitch);
        if (done) RefreshPianoRoll();
    } else {
        done = editing::ResizeNote(*song, journal, part, row, pitch, tick, length);
        if (done) {
            label.Move(Shape5.Left(), Shape5.Top(), Shape5.Width(), Shape5.Height());
            if (n.Pitch > 20) RefreshPhraseLabels(part, row);
            else if (n.Pitch == doc::kSentenceMarker)
                label.SetCaption(doc::GetPhraseLyrics(*song, part, row, std::max(Combo8.ListIndex(), 0)));
        }
    }
    if (done) {
        RollMouseTick = tick;
        NewNoteLength = length;
    } else {
        Shape5.Move(label.Left(), label.Top(), label.Width(), label.Height());
    }
}

// Opens the entry box over the label with the text and selection EntryFieldFor gives. The padding
// is kept so Text2_KeyDown can strip it on commit. Dynamics, expression and symbol entries also
// open their list.
void Form1::Labnot_DblClick(int index) {
    vb::Label& label = Labnot[index];
    const int pitch = song->Notes[song->CurrentPart][label.Tag.toInt()].Pitch;
    const editing::EntryField entry = editing::EntryFieldFor(pitch, label.Caption(), std::max(Combo8.ListIndex(), 0));
    Text2.Move(label.Left(), label.Top());
    Text2.Tag = QString::number(index);
    Text2.SetText(entry.text);
    entryPadding_ = entry.padding;
    Text2.SetSelStart(entry.start);
    Text2.SetSelLength(entry.length);
    Text2.SetFocus();
    if (pitch == doc::kDynamics || pitch == doc::kChosenExpression || pitch == doc::kSpecialSymbol)
        Text2_MouseDown(vb::vbLeftButton, 0, 0, 0);
    Label20.SetVisible(false);
    Shape7.SetVisible(false);
}

// Updates the caption of each visible sentence marker whose span holds the note's start, start
// included and end excluded. For example, a marker at 1920 of length 1920 covers ticks 1920 to
// 3839.
void Form1::RefreshPhraseLabels(int part, int row) {
    const int32_t start = song->Notes[part][row].Start;
    const int verse = std::max(Combo8.ListIndex(), 0);
    for (int i = 0; i < song->Parts[part].NoteCount; ++i) {
        const doc::NoteRecord& m = song->Notes[part][i];
        if (m.Pitch != doc::kSentenceMarker || !(m.Start <= start && start < m.Start + m.Length)) continue;
        for (int k = 1; k <= NoteLabelCount; ++k)
            if (Labnot[k].Tag.toInt() == i) {
                Labnot[k].SetCaption(doc::GetPhraseLyrics(*song, part, i, verse));
                break;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// On-screen keys

void Form1::Label13_MouseDown(int index, int, int, double, double) {
    midiOutShortMsg(NoteOnMessage(song->CurrentPart, index));
    // Shows the pressed marker after 10 spaces on a black key or 12 on a white one.
    Label13[index].SetCaption(vb::Space(editing::IsBlackKey(index) ? 10 : 12) + QString::fromUtf8("□■"));
    RecordOrEnterKey(index);
}

// Stops the key's note, clears its marker and hands the release to ReleaseRecordedKey.
void Form1::Label13_MouseUp(int index, int, int, double, double) {
    midiOutShortMsg(NoteOffMessage(song->CurrentPart, index));
    Label13[index].SetCaption(QString());
    ReleaseRecordedKey(index);
}

// ---------------------------------------------------------------------------------------------
// Note menu

// The menu opens whole on the screen: inside the part of the canvas between the piano-roll ruler and
// the title block.
void Form1::PlaceNoteMenu(int x, int& y) {
    // The visible band is converted to canvas coordinates: its top is kPianoRollTop minus the
    // canvas top (at least 0), and its bottom is the title block's top minus the canvas top (at
    // most the canvas height).
    const int canvasTop = int(Picture6.Top());
    const int visibleTop = std::max(0, kPianoRollTop - canvasTop);
    const int visibleBottom = std::min(int(Picture6.Height()), TitleBlockTop() - canvasTop);
    const std::pair<int, int> p = editing::PlaceNoteMenu(x, y, int(Picture6.Width()), visibleTop, visibleBottom,
                                                         int(Picture11.Width()), int(Picture11.Height()));
    // The caller's y takes the adjusted top.
    y = p.second;
    Picture11.Move(p.first, p.second);
    Picture11.widget()->raise();
}

void Form1::UpdateNoteMenuState() {
    // Item states come from NoteMenuState, which is given the current enablement of items 19 and
    // 20. Undo and redo take their captions from the journal.
    const editing::MenuState m = editing::NoteMenuState(*song, song->CurrentPart, int(NoteClipboard.size()), journal,
                                                        Label18[19].Enabled(), Label18[20].Enabled());
    for (int i = 0; i < editing::kNoteMenuItems; ++i) Label18[i].SetEnabled(m.enabled[i]);
    Label18[4].SetCaption(journal.UndoCaption());
    Label18[18].SetCaption(journal.RedoCaption());
}

void Form1::Label18_MouseMove(int index, int, int, double, double) {
    // Hover highlight: the previous item loses its border and the hovered one gets it. Exists
    // guards an index that names no item.
    if (index == MenuHoverItem) return;
    if (Label18.Exists(MenuHoverItem)) Label18[MenuHoverItem].SetBorderStyle(0);
    MenuHoverItem = int16_t(index);
    Label18[index].SetBorderStyle(1);
}

void Form1::Label18_MouseDown(int index, int, int, double, double) {
    doc::Song& s = *song;
    const int part = s.CurrentPart;
    const vb::Colour noteColour = Label15[0].ForeColor(), selectedColour = Label15[1].ForeColor();
    switch (index) {
    // Cut is copy followed by delete, run through this same handler.
    case 0:
        Label18_MouseDown(1, 1, 0, 0, 0);
        Label18_MouseDown(3, 1, 0, 0, 0);
        break;
    case 1: NoteClipboard = editing::CopyNotes(s, part); break;
    case 2:
        if (editing::PasteNotes(s, journal, part, NoteClipboard, s.CursorTick) == editing::PasteResult::Full)
            Dialogs().MsgBox(editing::FullPartMessage(), vb::vbOKOnly, "提示");
        RefreshPianoRoll();
        break;
    case 3:
        editing::DeleteSelected(s, journal, part);
        RefreshPianoRoll();
        break;
    case 4: journal.Undo(s); break;
    case 18: journal.Redo(s); break;
    case 5: ShowStretchBar(); break;
    case 6: OpenLyricInsertion(); break;
    case 7:
        for (int k = 1; k <= NoteLabelCount; ++k) Labnot[k].SetBackColor(selectedColour);
        editing::SelectAllRows(s, part, -1);
        SelectionActive = -1;
        break;
    case 8:
    case 9:
        editing::ShiftSemitone(s, journal, part, index == 8 ? 1 : -1);
        RefreshPianoRoll();
        break;
    case 10:
        editing::ClearLyrics(s, journal, part);
        RefreshPianoRoll();
        break;
    case 11:
        for (int k = 1; k <= NoteLabelCount; ++k)
            Labnot[k].SetBackColor(Labnot[k].BackColor() == selectedColour ? noteColour : selectedColour);
        editing::InvertSelection(s, part);
        SelectionActive = -1;
        break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 20:
        // Returning here skips the menu parking at the end, so a declined split keeps the menu
        // open.
        if (!RunTimingTool(index)) return;  // a declined sentence split leaves the menu where it is
        break;
    case 16:
        // The system clipboard is cleared and then given the lyrics of the chosen verse.
        if (QClipboard* cb = QGuiApplication::clipboard()) {
            cb->clear();
            cb->setText(editing::CopyLyrics(s, part, std::max(Combo8.ListIndex(), 0)));
        }
        break;
    case 19:
        // Both directions hide the marker and forget its row. Turning entry on walks from the
        // marker's parked position, so the leftmost opaque label is selected.
        Image1.SetLeft(-5000);
        EntryMarkRow = -1;
        if (Label18[19].Caption() == QString::fromUtf8("键盘输入")) {
            Label18[19].SetCaption(kKeyboardEntryOn);
            SelectNextNote();
        } else {
            Label18[19].SetCaption(QString::fromUtf8("键盘输入"));
        }
        break;
    default: break;
    }
    // Every item that reaches here closes the menu.
    Picture11.SetTop(-5000);
}

}  // namespace app
