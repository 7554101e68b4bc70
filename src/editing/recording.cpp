/*
 * Turns a live performance into notes and writes takes and single pitch changes into the song as
 * journalled commands. Press opens a one-tick note at the play position and Grow stretches the
 * newest note up to the current position, so Grow has effect only after a Press. CommitRecording
 * appends a take to a part under one adding command, and RepitchNote records one pitch change
 * under a changing command.
 */
#include "editing/recording.h"

#include <algorithm>

#include "editing/pianoroll.h"
#include "platform/vbtext.h"

namespace editing {

// The index picks a power of two from 64 down to 1, times 3 unless triplet: index 0 gives 192
// ticks, index 2 gives 48, index 6 gives 3, and a triplet at index 0 gives 64.
int32_t SnapGridTicks(int listIndex, bool triplet) {
    const int li = std::clamp(listIndex, 0, 6);
    return (int32_t(1) << (6 - li)) * (triplet ? 1 : 3);
}

void Recording::Press(int pitch, double playTick) {
    RecordedNote n;
    n.Start = std::max<int32_t>(0, vb::CLng(playTick));
    n.Length = 1;
    n.Pitch = pitch;
    notes_.push_back(n);
}

void Recording::Grow(double playTick) {
    if (notes_.empty()) return;
    RecordedNote& n = notes_.back();
    n.Length = std::clamp<int32_t>(vb::CLng(playTick - n.Start), 1, 32767);
}

CommitResult CommitRecording(doc::Song& song, UndoJournal& journal, int part, const std::vector<RecordedNote>& take) {
    CommitResult r;
    if (take.empty() || part < 1 || part > doc::kMaxParts) return r;
    if (song.Parts[part].NoteCount >= doc::kRowsPerPart) {
        r.full = true;
        return r;
    }
    MarkChanged(song);
    journal.TruncateRedoTail();
    const QString dash = QStringLiteral("-");
    for (const RecordedNote& t : take) {
        const int row = AddNote(song, t.Pitch, t.Start, std::max<int32_t>(t.Length, 1), dash, part);
        if (row == kPartFull) {
            r.full = true;
            break;
        }
        if (row < 0) continue;
        doc::NoteRecord& n = song.Notes[part][row];
        // Recorded notes arrive selected with the "-" lyric; the journal line keeps their values
        // so undo can find them again.
        n.Selected = -1;
        journal.AddNoteLine(part, n);
        ++r.added;
    }
    if (r.added > 0) journal.Commit(QString::fromUtf8("录制音符"));
    return r;
}

bool RepitchNote(doc::Song& song, UndoJournal& journal, int part, int row, int pitch) {
    if (part < 1 || part > doc::kMaxParts || row < 0 || row >= song.Parts[part].NoteCount) return false;
    if (pitch < kLowestKey || pitch > kHighestKey) return false;
    doc::NoteRecord& n = song.Notes[part][row];
    if (n.Pitch <= 20) return false;
    MarkChanged(song);
    journal.TruncateRedoTail();
    NoteLine line = NoteLineFor(part, n);
    n.Pitch = uint8_t(pitch);
    line.newPitch = pitch;
    journal.AddNoteLine(line);
    journal.Commit(QString::fromUtf8("修改音高"));
    return true;
}

}  // namespace editing
