// System settings: the settings panel "设置", its sliders, colours and lyric font, and set.ini.
#include "app/form1.h"

#include <QLabel>

#include "platform/vbtext.h"

namespace app {

namespace {

// The caption label and value label (Label3 index; -1 = Label7) of each slider.
constexpr int kSliderCaption[kSliderCount] = {18, 20, 22, 25, 26, 30, 32, 33, 37, 40, 42};
// Both tables are indexed by slider number and must stay kSliderCount long and in the same order,
// because CreateSettingsPanel and HScroll3_Change pick the value label from this one.
constexpr int kSliderValue[kSliderCount] = {-1, 21, 23, 24, 28, 29, 31, 27, 38, 39, 41};

}  // namespace

// Builds the hidden "设置" frame in three blocks: a column of option boxes 22 px apart, slider rows
// 24 px apart (caption at x 200, value at 298, bar at 356), and a colour grid four labels wide.
// For example, slider 5 sits at y = 20 + 24 × 3 = 92.
void Form1::CreateSettingsPanel() {
    Frame3.SetCaption("设置");
    Frame3.Move(300, 45, 560, 410);
    Frame3.SetVisible(false);

    for (int i = 0; i < kOptionCount; ++i) {
        Check5[i].SetCaption(OptionCaptions()[i]);
        Check5[i].Move(8, 20 + 22 * i, 180, 18);
    }
    for (int i = 0; i < kSliderCount; ++i) {
        const SliderDef& def = SliderDefs()[i];
        HScroll3[i].SetMin(def.min);
        HScroll3[i].SetMax(def.max);
        HScroll3[i].SetValue(def.initial);
        HScroll3[i].SetSmallChange(1);
        // A page step is a tenth of the range and never less than 1. For example, a range of 0–5
        // gives 5 / 10 = 0, which is raised to 1.
        HScroll3[i].SetLargeChange(std::max(1, (def.max - def.min) / 10));
        Label3[kSliderCaption[i]].SetCaption(def.caption);
        vb::Label& value = kSliderValue[i] < 0 ? Label7 : Label3[kSliderValue[i]];
        value.SetCaption(SliderValueText(i, def.initial));
        if (i < 2) continue;  // the first two sit in the "控制" group
        const int y = 20 + 24 * (i - 2);
        MoveToContainer(Label3[kSliderCaption[i]], Frame3.widget());
        MoveToContainer(value, Frame3.widget());
        MoveToContainer(HScroll3[i], Frame3.widget());
        Label3[kSliderCaption[i]].Move(200, y, 96, 16);
        value.Move(298, y, 56, 16);
        HScroll3[i].Move(356, y, 190, 14);
    }
    for (int i = 0; i < kColourCount; ++i) {
        Label15[i].SetCaption(ColourDefs()[i].caption);
        Label15[i].SetForeColor(ColourDefs()[i].initial);
        Label15[i].SetBorderStyle(1);
        Label15[i].SetAlignment(2);
        // Colour 6 falls in column 6 % 4 = 2 and row 6 / 4 = 1, which puts it at x 280, y 274.
        Label15[i].Move(8 + 136 * (i % 4), 250 + 24 * (i / 4), 128, 18);
    }
    // The sample has a single frame: its width is the character's width plus the frame's two
    // pixels, and the lyric boxes of the track view take the character's width.
    Label9.SetBorderStyle(1);
    Label9.SetFontName(kDesignLyricFontName);
    Label9.SetFontSize(kDesignLyricFontSize);
    Label9.SetCaption("字");
    // AutoSize must stay on, because Command1_Click derives LyricCharWidth from this label's
    // width.
    Label9.SetAutoSize(true);
    Label9.Move(8, 352);
    Command1.SetCaption("歌词字体");
    Command1.Move(48, 352, 80, 24);
    Label22[6].SetFontName(kDesignRightsFontName);
    // The buttons are moved into the frame first, so the positions set below are within the frame,
    // as for the sliders.
    for (int index : {kKeyboardPanelButton, kSettingsOkButton}) MoveToContainer(Command2[index], Frame3.widget());
    Command2[kKeyboardPanelButton].SetCaption("按键设置");
    Command2[kKeyboardPanelButton].Move(360, 372, 90, 26);
    Command2[kSettingsOkButton].SetCaption("确定");
    Command2[kSettingsOkButton].Move(460, 372, 90, 26);
}

void Form1::BindSettingsHandlers() {
    HScroll3.Bind(&vb::ScrollBar::Change, [this](int i) { HScroll3_Change(i); });
    Label15.Bind(&vb::Control::Click, [this](int i) { Label15_Click(i); });
    Command1.Click = [this](int) { Command1_Click(); };
}

// Reads set.ini into the controls. Each control set runs its handler; the start-up timer is still
// running, so the sliders only show their values and the playback switches mark nothing.
void Form1::LoadSystemSettings() {
    const SystemSettings s = app::LoadSystemSettings(ProgramPath(kSystemSettingsFile));
    for (int i = 0; i < kOptionCount; ++i) Check5[i].SetValue(s.options[i]);
    for (int i = 0; i < kSliderCount; ++i) HScroll3[i].SetValue(s.sliders[i]);
    for (int i = 0; i < kColourCount; ++i) Label15[i].SetForeColor(s.colours[i]);
    Label9.SetFontSize(s.lyricFontSize);
    Label9.SetFontBold(s.lyricFontBold);
    Label9.SetFontItalic(s.lyricFontItalic);
    // Ticking the loop switch also runs Check3_Click, which parks or restores song->LoopEnd, so a
    // song must already exist when settings load.
    for (int i = 0; i < kPlaybackSwitchCount; ++i) Check3[i].SetValue(s.playback[i]);
    Label9.SetFontName(s.lyricFontName);
    Label22[6].SetFontName(s.rightsFontName);
}

// Mirrors LoadSystemSettings field for field. The lyric font size is rounded to a whole number by
// CInt.
SystemSettings Form1::CurrentSettings() const {
    SystemSettings s;
    for (int i = 0; i < kOptionCount; ++i) s.options[i] = uint8_t(Check5[i].Value());
    for (int i = 0; i < kSliderCount; ++i) s.sliders[i] = int16_t(HScroll3[i].Value());
    for (int i = 0; i < kColourCount; ++i) s.colours[i] = Label15[i].ForeColor();
    s.lyricFontName = Label9.FontName();
    s.lyricFontSize = vb::CInt(Label9.FontSize());
    s.lyricFontBold = Label9.FontBold();
    s.lyricFontItalic = Label9.FontItalic();
    for (int i = 0; i < kPlaybackSwitchCount; ++i) s.playback[i] = uint8_t(Check3[i].Value());
    s.rightsFontName = Label22[6].FontName();
    return s;
}

// A failed write keeps the old file and says so.
void Form1::SaveSystemSettings() {
    if (!app::SaveSystemSettings(ProgramPath(kSystemSettingsFile), CurrentSettings()))
        Dialogs().MsgBox(SettingsSaveFailedMessage(kSystemSettingsFile), vb::vbOKOnly + vb::vbSystemModal,
                         kSettingsMessageTitle);
}

// Every slider first refreshes its value label. During start-up (Timload running), each case
// stores only its derived values and returns before any redraw, rebuild or focus change. The slant
// slider has no such return and always goes on to the focus step.
void Form1::HScroll3_Change(int index) {
    const int value = HScroll3[index].Value();
    const bool starting = Timload.Enabled();
    if (index >= 0 && index < kSliderCount)
        (kSliderValue[index] < 0 ? Label7 : Label3[kSliderValue[index]]).SetCaption(SliderValueText(index, value));
    switch (index) {
    case kZoomSlider: {
        const TrackPage page = TrackPageForZoom(song->CursorTick, value);
        TrackPageEnd = page.end;
        TrackPageSpan = page.span;
        if (starting) return;
        // An empty song has no length, so the page marker Line5 stays where it is rather than
        // dividing by zero. For example, a page end of 960 in a song of 3840 ticks on a 400 px
        // Picture1 puts the marker at x 100.
        if (song->SongLength > 0) {
            const double x = double(TrackPageEnd) / song->SongLength * Picture1.Width();
            Line5.SetPoints(x, Line5.Y1(), x, Line5.Y2());
        }
        // Moved during a pause by the toggle: playback stays paused and the next start resumes.
        if (PlayMode == PlayMode::Playing) PlayMode = PlayMode::Stopped;
        // The scale fits the bare page span to Picture3's width, and the margin is added only
        // afterwards. As a result, each canvas is wider than Picture3 by the margin times the
        // scale. A zero span gives scale 0, which collapses both canvases to zero width.
        TrackScale = TrackPageSpan > 0 ? Picture3.Width() / TrackPageSpan : 0;
        TrackPageSpan += kTrackPageMargin;
        TrackPageEnd += kTrackPageMargin;
        const double width = TrackPageSpan * TrackScale;
        Picture4[0].Move(0, Picture4[0].Top(), width, Picture4[0].Height());
        // The second canvas sits directly right of the first, with the same width.
        Picture4[1].Move(width, Picture4[1].Top(), width, Picture4[1].Height());
        FrontCanvas = 1;
        DrawTrackViewPage();
        break;
    }
    case kAccompanimentVolumeSlider:
        if (starting) return;
        WMP().SetVolume(value);
        break;
    case kNoteWidthSlider:
        NoteBarWidth = int16_t(value);
        // The gap is a character's width less the bar width. For example, a 16 px character with a
        // 10 px bar gives 6. The gap goes negative when the bar is wider than a character.
        LyricNoteGap = int16_t(LyricCharWidth - value);
        if (starting) return;
        for (int p = 1; p <= song->PartCount; ++p) UpdatePartPitchRange(p);
        ArrangePartStrips();
        break;
    case kSlantSlider: SlantHalfWidth = int16_t(app::SlantHalfWidth(value)); break;
    case kMidiDelaySlider:
        MidiDelay = MidiDelaySeconds(value);
        if (starting) return;
        // This only marks the play events as stale.
        song->PlayEventsStale = -1;
        break;
    default: break;
    }
    // When the track canvas is visible, focus returns to it after the slider is moved.
    if (Picture4[0].widget()->isVisible()) Picture4[0].SetFocus();
}

void Form1::Label15_Click(int index) {
    CommonDialog1.Color = Label15[index].ForeColor();
    if (!CommonDialog1.ShowColor()) return;
    Label15[index].SetForeColor(CommonDialog1.Color);
    // Colour 12 also repaints the background of all 256 Lably labels at once. A cancelled dialog
    // changes nothing.
    if (index == 12)
        for (int i = 0; i < 256; ++i) Lably[i].SetBackColor(CommonDialog1.Color);
}

void Form1::Command1_Click() {
    CommonDialog1.FontName = Label9.FontName();
    CommonDialog1.FontBold = Label9.FontBold();
    CommonDialog1.FontItalic = Label9.FontItalic();
    CommonDialog1.FontSize = Label9.FontSize();
    // The dialog starts from the sample's font. A cancel or a too-large size returns before any
    // font or width changes.
    if (!CommonDialog1.ShowFont()) return;
    if (IsFontTooLarge(CommonDialog1.FontSize)) {
        Dialogs().MsgBox(kFontTooLargeMessage, vb::vbOKOnly + vb::vbSystemModal, kSettingsMessageTitle);
        return;
    }
    ApplyLyricFont(CommonDialog1.FontName, CommonDialog1.FontSize, CommonDialog1.FontBold, CommonDialog1.FontItalic);
    // Label9's autosized width less its two frame pixels is the character width. For example, a
    // width of 18 gives 16, and the gap is then recomputed against the current note-width slider.
    LyricCharWidth = int16_t(vb::Round(Label9.Width() - 2));
    LyricNoteGap = int16_t(LyricCharWidth - HScroll3[kNoteWidthSlider].Value());
}

// The lyric font of the sample label and of both track canvases.
void Form1::ApplyLyricFont(const QString& name, double size, bool bold, bool italic) {
    // The new font goes to the sample and both track canvases alike, but no widths are recomputed
    // here. Command1_Click does that afterwards from Label9.
    for (vb::Control* c : {static_cast<vb::Control*>(&Label9), static_cast<vb::Control*>(&Picture4[0]),
                           static_cast<vb::Control*>(&Picture4[1])}) {
        c->SetFontName(name);
        c->SetFontSize(size);
        c->SetFontBold(bold);
        c->SetFontItalic(italic);
    }
}

}  // namespace app
