// The systems of a page, held before they are drawn: everything the line loop draws for a system
// is kept with the row it belongs to, and the ink of every row is measured, so the page can give
// each system and row the room its glyphs need before the calls go to the real surface, each row
// moved down as far as its place asks.
#pragma once

#include <QHash>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/surface.h"
#include "typeset/metrics.h"
#include "typeset/skyline.h"

namespace typeset {

// The ink of a system as laid out at its first place: per row, relative to that place's top.
struct SystemInk {
    std::vector<Skyline> Rows;
};

class SystemRecorder : public vb::Surface {
public:
    // Texts are measured as `metrics` measures them (the surface the systems go to); without one,
    // as a page picture does. Ink is kept for the columns 0..width − 1. Without `drawn`, the calls
    // are only measured: nothing is drawn out.
    SystemRecorder(vb::Surface* metrics, int width, bool drawn = true);
    ~SystemRecorder() override;

    // Starts holding a system of `rows` rows laid out with its top at y.
    void BeginSystem(int rows, double top);
    // The row the following calls belong to (0 = the top row). A routine that draws on behalf of
    // several rows sets it through RowSlot().
    void SetRow(int row) { row_ = row; }
    int* RowSlot() { return &row_; }

    // Systems held, oldest first.
    int Held() const { return int(systems_.size()); }
    const SystemInk& Ink(int held) const { return systems_[size_t(held)].Ink; }
    // Draws held system `held` onto `target`, row w moved down by rowShift[w]. A page picture
    // takes the placed texts and lines as they are, measured and laid out already; another surface
    // gets them printed one by one.
    void DrawOut(int held, vb::Surface& target, const std::vector<double>& rowShift) const;
    // Forgets the oldest `count` systems.
    void Drop(int count);

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QString()) const override;
    double ScaleWidth() const override;
    double ScaleHeight() const override;

protected:
    void printText(const QString& text, bool keepLine) override;
    void drawText(double x, double y, const QString& text) override;
    void drawLine(double x1, double y1, double x2, double y2, vb::Colour colour) override;
    void clear() override {}
    void drawPicture(const QImage&, const QRectF&, const QRectF&) override {}

private:
    struct Measure;
    struct Call {
        bool Text = true;
        bool KeepLine = true;
        int Row = 0;
        int Font = 0;                       // index into the fonts seen
        const Measure* Printed = nullptr;   // the text, with its measures in that font
        double X = 0, Y = 0, X2 = 0, Y2 = 0;
        vb::Colour Colour = 0;
    };
    struct System {
        double Top = 0;
        std::vector<Call> Calls;
        SystemInk Ink;
    };
    vb::Surface& metrics() const;
    int row() const;  // the row the next call belongs to, within the system's rows
    // The surface's font among the fonts seen (a page holds few), and the ink and width of a text
    // in it, kept per font for the run.
    size_t currentFont() const;
    struct Measure {
        QString Text;
        QRectF Ink;
        double Width = -1;  // not asked yet
        // The ink's pixel box, when the ink lies on whole pixels (as a measured text's does).
        bool Whole = false;
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        uint32_t Key = 0;  // the text and its font among all those measured (in order)
    };
    Measure& measureOf(size_t font, const QString& text) const;
    struct FontMeasures {
        FontSpec Font;
        std::deque<Measure> Texts;  // stays in place as it grows
        QHash<QString, Measure*> Index;
        std::array<Measure*, 128> Ascii{};           // the texts of one character, by it
        std::unordered_map<char16_t, Measure*> Chars;
        double Height = -1;
        int PageFont = -1;          // the font's number on the page pictures, once asked
    };
    mutable std::vector<std::unique_ptr<FontMeasures>> fonts_;
    mutable size_t font_ = 0;
    mutable uint32_t fontSerial_ = ~0u;  // the surface's font serial font_ was found at
    // The fonts met lately by their settings (the name by its characters' place), before a look
    // at every font seen.
    struct RecentFont {
        const QChar* Name = nullptr;
        double Size = 0;
        bool Bold = false, Italic = false;
        size_t Font = 0;
    };
    mutable std::array<RecentFont, 8> recentFonts_{};
    // Texts of more than one character met again by their characters' place in memory (most texts
    // a score prints are held once and printed often), before the look-up by their characters. An
    // entry holds its text, so no other text takes that place while it stands.
    struct Seen {
        QString Text;
        size_t Font = 0;
        Measure* Found = nullptr;
    };
    mutable std::array<Seen, 512> seen_{};
    // Holds a text printed at (x, y) in font `font` measured as `m`: its ink and the call.
    void record(double x, double y, size_t font, const Measure& m);
    std::vector<System> spare_;  // storage of systems drawn out, kept for the next ones
    // The texts this recorder hands to page pictures are named by their keys in this space.
    uint64_t keySpace_ = vb::PageSurface::NewTextKeySpace();
    mutable std::vector<vb::PageSurface::PlacedText> placing_;  // texts on their way to a page
    mutable uint32_t keys_ = 0;

    vb::Surface* metrics_;
    std::unique_ptr<vb::Surface> ownMetrics_;
    int width_;
    bool drawn_;
    int row_ = 0;
    int rows_ = 1;          // rows of the system being held
    bool wholeTop_ = true;  // it is laid out at a whole pixel row
    std::deque<System> systems_;
};

}  // namespace typeset
