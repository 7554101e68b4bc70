/*
 * Maps a stored pitch code to its numbered-notation digit, octave count and accidental glyph by
 * looking up the pitch class in two tables, with the rest and pitchless codes handled first.
 */
#include "document/pitchdigits.h"

namespace doc {

QString PitchToDigit(int pitch, int16_t& octave, QString& accidental) {
    // Both codes lie below 21, so they must be caught before the range test that rejects other
    // item codes.
    if (pitch == 20 || pitch == 19) {
        octave = 0;
        accidental.clear();
        return pitch == 20 ? QStringLiteral("X") : QStringLiteral("0");
    }
    if (pitch < 21) return QString();
    // Black keys are written as sharps of 1, 4, 5 and flats of 3, 7.
    static const QString kDigits[12] = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("4"),
                                        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("5"),
                                        QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("7")};
    // Indexed by pitch class like kDigits; an empty entry means no accidental.
    static const QString kSigns[12] = {QString(), QStringLiteral("t"), QString(), QStringLiteral("r"),
                                       QString(), QString(),           QStringLiteral("t"), QString(),
                                       QStringLiteral("t"), QString(), QStringLiteral("r"), QString()};
    // Pitch 61 gives class 1, digit "1" with "t", octave 0; pitch 70 gives class 10, digit "7"
    // with "r", octave 0.
    const int cls = pitch % 12;  // (pitch is 21 or more)
    octave = PitchOctave(pitch);
    accidental = kSigns[cls];
    return kDigits[cls];
}

}  // namespace doc
