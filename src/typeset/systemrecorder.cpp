/*
 * Records what each system draws, call by call, and measures the ink each call leaves in the row
 * it belongs to, so a system can be placed before anything reaches a real surface. BeginSystem
 * opens a held system; printText, drawText and drawLine add ink to the current row's skyline and,
 * when drawn_ is set, keep the call; DrawOut replays one held system onto a target with each row
 * shifted, and Drop hands the oldest systems' storage back for reuse. Text measures are kept per
 * font for the whole run in deques, so the Measure pointers that calls hold stay valid as more
 * texts are measured. Fonts and texts are first looked up by the address of their characters in
 * small tables, before a full search.
 */
#include "typeset/systemrecorder.h"

#include <algorithm>
#include <cmath>

#include "platform/vbtext.h"

namespace typeset {

SystemRecorder::SystemRecorder(vb::Surface* metrics, int width, bool drawn)
    : metrics_(metrics), width_(std::max(width, 1)), drawn_(drawn) {
    // Without a metrics surface, texts are measured on a page picture this recorder owns, and
    // metrics() uses that one.
    if (!metrics_) ownMetrics_ = std::make_unique<vb::PageSurface>();
}

SystemRecorder::~SystemRecorder() = default;

vb::Surface& SystemRecorder::metrics() const {
    // The recorder's font settings are copied onto the metrics surface before each use, so a
    // measure follows this recorder's font whatever that surface was set to before.
    vb::Surface& m = metrics_ ? *metrics_ : *ownMetrics_;
    if (m.FontName() != fontName_) m.SetFontName(fontName_);
    m.SetFontSize(fontSize_);
    m.SetFontBold(fontBold_);
    m.SetFontItalic(fontItalic_);
    return m;
}

double SystemRecorder::TextWidth(const QString& text) const {
    // Width is asked of the metrics surface once per text and font; -1 marks it not asked yet.
    Measure& m = measureOf(currentFont(), text);
    if (m.Width < 0) m.Width = metrics().TextWidth(text);
    return m.Width;
}

double SystemRecorder::TextHeight(const QString&) const {
    FontMeasures& f = *fonts_[currentFont()];
    // Height is kept per font, not per text.
    if (f.Height < 0) f.Height = metrics().TextHeight();
    return f.Height;
}

double SystemRecorder::ScaleWidth() const { return metrics().ScaleWidth(); }
double SystemRecorder::ScaleHeight() const { return metrics().ScaleHeight(); }

void SystemRecorder::BeginSystem(int rows, double top) {
    // A dropped system's storage is reused with its vectors' capacity; a fresh one is made only
    // when none is spare.
    if (spare_.empty()) spare_.emplace_back();
    System& s = systems_.emplace_back(std::move(spare_.back()));
    spare_.pop_back();
    s.Top = top;
    s.Calls.clear();
    // At least one row, so row() always has a row to clamp to.
    s.Ink.Rows.resize(size_t(std::max(rows, 1)));
    for (Skyline& row : s.Ink.Rows) row.Reset(width_);
    row_ = 0;
    rows_ = int(s.Ink.Rows.size());
    // Only with a whole-pixel top can record() add a whole-pixel measure as an integer box: a top
    // of 120.0 allows it, 120.5 does not.
    wholeTop_ = top == std::floor(top);
}

// SetRow and RowSlot may set any value; rows out of range fall into the first or last row, so row
// 5 of a 3-row system records into row 2.
int SystemRecorder::row() const { return std::clamp<int>(row_, 0, rows_ - 1); }

size_t SystemRecorder::currentFont() const {
    // The index found last stands while the surface's font serial is unchanged and the index is in
    // range.
    if (fontSerial_ == FontSerial() && font_ < fonts_.size()) return font_;
    fontSerial_ = FontSerial();
    const QChar* name = fontName_.constData();
    // A recentFonts_ slot chosen from the name's address, the size and the style; a hit also needs
    // a stored font whose name still has that address and length.
    RecentFont& recent = recentFonts_[(reinterpret_cast<uintptr_t>(name) / 16 + size_t(fontSize_ * 4) +
                                       (fontBold_ ? 3 : 0) + (fontItalic_ ? 5 : 0)) % recentFonts_.size()];
    if (recent.Name == name && recent.Size == fontSize_ && recent.Bold == fontBold_ && recent.Italic == fontItalic_ &&
        recent.Font < fonts_.size() && fonts_[recent.Font]->Font.Name.constData() == name &&
        fonts_[recent.Font]->Font.Name.size() == fontName_.size())
        return font_ = recent.Font;
    // The full search matches by name address or equal characters plus size and style, appending a
    // new FontMeasures when none matches.
    const auto same = [&](const FontSpec& f) {
        return f.Size == fontSize_ && f.Bold == fontBold_ && f.Italic == fontItalic_ &&
               (f.Name.constData() == name || f.Name == fontName_);
    };
    font_ = 0;
    while (font_ < fonts_.size() && !same(fonts_[font_]->Font)) ++font_;
    if (font_ == fonts_.size()) {
        fonts_.push_back(std::make_unique<FontMeasures>());
        fonts_.back()->Font = {fontName_, fontSize_, fontBold_, fontItalic_};
    }
    // Remembered only while the font keeps the name's characters in the same place.
    if (fonts_[font_]->Font.Name.constData() == name) recent = {name, fontSize_, fontBold_, fontItalic_, font_};
    return font_;
}

SystemRecorder::Measure& SystemRecorder::measureOf(size_t font, const QString& text) const {
    FontMeasures& f = *fonts_[font];
    // A text of one character by that character (an ASCII one in a table); a longer one by its
    // characters' place, met again, else by its characters.
    Measure** found = nullptr;
    Seen* seen = nullptr;
    if (text.size() == 1) {
        const char16_t c = text[0].unicode();
        // Characters below 128 use the Ascii table, others the Chars map; both hold pointers
        // filled in below.
        found = c < f.Ascii.size() ? &f.Ascii[c] : &f.Chars[c];
        if (*found) return **found;
    } else {
        // A seen_ slot chosen from the text's address and the font; a hit needs the same address,
        // length and font, so the string is not hashed.
        seen = &seen_[(reinterpret_cast<uintptr_t>(text.constData()) / sizeof(QChar) + font * 31) % seen_.size()];
        if (seen->Found && seen->Text.constData() == text.constData() && seen->Text.size() == text.size() && seen->Font == font)
            return *seen->Found;
        // operator[] inserts a null pointer on a miss, which the block below fills.
        found = &f.Index[text];
    }
    if (!*found) {
        // The new Measure goes at the end of the font's deque, so pointers to earlier ones stay
        // valid; its key counts all measures made so far.
        Measure& m = f.Texts.emplace_back();
        m.Text = text;
        m.Ink = TextInk(f.Font, text);
        m.Key = keys_++;
        const QRectF& ink = m.Ink;
        // Whole only for a non-empty box whose four edges are integers below 1e9 in size, so the
        // int casts below are exact.
        const auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e9; };
        m.Whole = ink.width() > 0 && ink.height() > 0 && whole(ink.left()) && whole(ink.top()) && whole(ink.right()) &&
                  whole(ink.bottom());
        if (m.Whole) m.Left = int(ink.left()), m.Top = int(ink.top()), m.Right = int(ink.right()), m.Bottom = int(ink.bottom());
        *found = &m;
    }
    if (seen) *seen = {text, font, *found};
    return **found;
}

// Print's rules in one step: the text measured once for its width and its ink.
void SystemRecorder::printText(const QString& text, bool keepLine) {
    keepLine_ = keepLine;
    double width = 0;
    // An empty text records no ink but still moves the print position.
    if (!text.isEmpty()) {
        const size_t font = currentFont();
        Measure& m = measureOf(font, text);
        if (m.Width < 0) m.Width = metrics().TextWidth(text);
        width = m.Width;
        // Ink is recorded only while a system is held; before BeginSystem only the position moves.
        if (!systems_.empty()) record(curX_, curY_, font, m);
    }
    // As Print moves it: keeping the line advances x by the width, otherwise x returns to 0 and y
    // drops one text height.
    if (keepLine) {
        curX_ += width;
    } else {
        curX_ = 0;
        curY_ += TextHeight(text);
    }
}

void SystemRecorder::drawText(double x, double y, const QString& text) {
    if (systems_.empty() || text.isEmpty()) return;
    const size_t font = currentFont();
    record(x, y, font, measureOf(font, text));
}

void SystemRecorder::record(double x, double y, size_t font, const Measure& m) {
    System& s = systems_.back();
    const int w = row();
    // The ink lands where the page draws the text: its box's corner on whole pixels.
    const double left = vb::Round(x), top = vb::Round(y) - s.Top;
    Skyline& sky = s.Ink.Rows[size_t(w)];
    // E.g. a measure box 0..8 by -10..2 printed at x 100.4, y 230 in a system with top 200 adds
    // the box 100..108 by 20..32.
    if (m.Whole && wholeTop_)
        sky.AddBox(m.Left + int(left), m.Top + int(top), m.Right + int(left), m.Bottom + int(top));
    else if (!m.Ink.isNull())
        sky.AddRect(m.Ink.translated(left, top));
    // Calls are kept only when drawn_ is set; a measure-only recorder keeps ink alone.
    if (drawn_) s.Calls.push_back({true, keepLine_, w, int(font), &m, x, y, 0, 0, 0});
}

void SystemRecorder::drawLine(double x1, double y1, double x2, double y2, vb::Colour colour) {
    if (systems_.empty()) return;
    System& s = systems_.back();
    const int w = row();
    // Endpoints are rounded and made relative to the system's top, as texts are.
    s.Ink.Rows[size_t(w)].AddLine(vb::Round(x1), vb::Round(y1) - s.Top, vb::Round(x2), vb::Round(y2) - s.Top);
    if (drawn_) s.Calls.push_back({false, false, w, 0, nullptr, x1, y1, x2, y2, colour});
}

void SystemRecorder::DrawOut(int held, vb::Surface& target, const std::vector<double>& rowShift) const {
    const System& s = systems_[size_t(held)];
    // On a page picture texts are collected and handed over together; any other surface gets them
    // printed one by one.
    vb::PageSurface* page = dynamic_cast<vb::PageSurface*>(&target);
    int font = -1;
    const Call* last = nullptr;  // the last text: the page's font follows it
    bool lineLast = false;       // a line was drawn after it: the print position stands at the line's end
    placing_.clear();
    // A line flushes the collected texts first, so texts and lines reach the page in the order
    // they were recorded.
    const auto place = [&] {
        if (!placing_.empty()) page->PutTexts(placing_, keySpace_);
        placing_.clear();
    };
    for (const Call& c : s.Calls) {
        // rowShift must hold an entry for every row of the system.
        const double dy = rowShift[size_t(c.Row)];
        if (!c.Text) {
            if (page) place();
            target.Line(c.X, c.Y + dy, c.X2, c.Y2 + dy, c.Colour);
            lineLast = true;
            continue;
        }
        if (page) {
            FontMeasures& f = *fonts_[size_t(c.Font)];
            // The page font number is asked once per font and kept.
            if (f.PageFont < 0) f.PageFont = vb::PageSurface::FontId(f.Font.Name, f.Font.Size, f.Font.Bold, f.Font.Italic);
            placing_.push_back({c.X, c.Y + dy, f.PageFont, &c.Printed->Text, c.Printed->Key});
            last = &c, lineLast = false;
            continue;
        }
        // Font settings are sent only when a text's font differs from the one before it.
        if (c.Font != font) {
            const FontSpec& f = fonts_[size_t(c.Font)]->Font;
            target.SetFontName(f.Name);
            target.SetFontSize(f.Size);
            target.SetFontBold(f.Bold);
            target.SetFontItalic(f.Italic);
            font = c.Font;
        }
        target.SetCurrentX(c.X);
        target.SetCurrentY(c.Y + dy);
        target.Print(c.Printed->Text, c.KeepLine);
    }
    if (!page || !last) return;
    place();
    // The page stands as printing the texts one by one would have left it.
    const FontMeasures& f = *fonts_[size_t(last->Font)];
    target.SetFontName(f.Font.Name);
    target.SetFontSize(f.Font.Size);
    target.SetFontBold(f.Font.Bold);
    target.SetFontItalic(f.Font.Italic);
    if (lineLast) return;
    // Print's rule for the last text: just right of it on its line, or at x 0 one text height
    // lower.
    const double y = last->Y + rowShift[size_t(last->Row)];
    if (last->KeepLine) {
        target.SetCurrentX(last->X + target.TextWidth(last->Printed->Text));
        target.SetCurrentY(y);
    } else {
        target.SetCurrentX(0);
        target.SetCurrentY(y + target.TextHeight(last->Printed->Text));
    }
}

void SystemRecorder::Drop(int count) {
    // The oldest systems move to spare_; a count beyond those held stops when none are left.
    for (int i = 0; i < count && !systems_.empty(); ++i) {
        spare_.push_back(std::move(systems_.front()));
        systems_.pop_front();
    }
}

}  // namespace typeset
