/*
 * Conversions, number formatting and string functions with the runtime's rules. Whole-number
 * conversions round first and throw Overflow when out of range; string positions count from 1.
 * Format and FormatWhole build fixed-width digit text, CStr and Str write numbers with the
 * runtime's spacing, and Val reads the leading number out of a text. The functions keep no state;
 * their shared paths are the one-argument Round and numberText.
 */
#include "platform/vbtext.h"

#include <cmath>
#include <limits>

namespace vb {

// Scales, rounds and scales back; in the default rounding mode a tie goes to even, e.g.
// Round(1.25, 1): 12.5 becomes 12, giving 1.2.
double Round(double x, int digits) {
    if (digits <= 0) return Round(x);
    double scale = std::pow(10.0, digits);
    return std::nearbyint(x * scale) / scale;
}

int16_t CInt(double x) {
    double r = Round(x);
    // The negated range test also throws on NaN, since every comparison with NaN is false.
    if (!(r >= -32768.0 && r <= 32767.0)) throw Overflow();
    return static_cast<int16_t>(r);
}

int32_t CLng(double x) {
    double r = Round(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Overflow();
    return static_cast<int32_t>(r);
}

double Int(double x) { return std::floor(x); }
double Fix(double x) { return std::trunc(x); }

// Both operands are rounded to whole numbers first, and integer division truncates toward zero, so
// IDiv(-7, 2) is -3.
int64_t IDiv(double a, double b) {
    double ra = Round(a), rb = Round(b);
    if (rb == 0) throw std::domain_error("division by zero");
    return static_cast<int64_t>(ra) / static_cast<int64_t>(rb);
}

// The remainder takes the sign of the dividend: Mod(-7, 2) is -1.
int64_t Mod(double a, double b) {
    double ra = Round(a), rb = Round(b);
    if (rb == 0) throw std::domain_error("division by zero");
    return static_cast<int64_t>(ra) % static_cast<int64_t>(rb);
}

// Only the pattern's length and the position of '.' matter. For Format(-3.14159, "00.00"),
// intWidth is 2 and decimals is 2; 314.159 rounds to 314, is padded to "0314", and gives "-03.14".
QString Format(double x, const QString& pattern) {
    int dot = pattern.indexOf('.');
    int intWidth = dot < 0 ? pattern.size() : dot;
    int decimals = dot < 0 ? 0 : pattern.size() - dot - 1;
    double scale = std::pow(10.0, decimals);
    double mag = std::fabs(x) * scale;
    // Halves away from zero; the small epsilon keeps values such as 2.675 (stored just
    // below the half) from being pushed down by binary representation.
    double rounded = std::floor(mag + 0.5 + mag * 1e-15);
    // A value that rounds to zero loses its sign, so -0.001 with "0.00" gives "0.00".
    bool negative = x < 0 && rounded != 0;
    QString digits = QString::number(rounded, 'f', 0);
    while (digits.size() < intWidth + decimals) digits.prepend('0');
    QString out;
    if (decimals > 0) {
        out = digits.left(digits.size() - decimals) + "." + digits.right(decimals);
    } else {
        out = digits;
    }
    return negative ? "-" + out : out;
}

// Writes into `out`, which must hold the returned count, with no terminator. For example, 42 with
// width 4 takes the fast path and fills "0042".
int FormatWholeInto(char16_t* out, int64_t x, int width) {
    // The common case, a value with no more digits than the pattern: exactly `width` digits.
    static constexpr uint32_t kLimit[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    if (width >= 1 && width <= 9 && x >= 0 && x < int64_t(kLimit[width])) {
        uint32_t v = uint32_t(x);
        for (int i = width - 1; i >= 0; --i, v /= 10) out[i] = char16_t(u'0' + v % 10);
        return width;
    }
    // Digits from the right end of a buffer, then moved to the front of `out`.
    char16_t text[kFormatWholeRoom];
    int at = kFormatWholeRoom;
    // Unsigned negation keeps the most negative int64 from overflowing.
    uint64_t mag = x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x);
    do {
        text[--at] = char16_t(u'0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    // Padding is capped below the buffer's size so the minus sign still fits.
    for (int pad = std::min(width, kFormatWholeRoom - 2) - (kFormatWholeRoom - at); pad > 0; --pad) text[--at] = u'0';
    if (x < 0) text[--at] = u'-';
    const int n = kFormatWholeRoom - at;
    std::copy(text + at, text + kFormatWholeRoom, out);
    return n;
}

QString FormatWhole(int64_t x, int width) {
    char16_t text[kFormatWholeRoom];
    return QString(reinterpret_cast<const QChar*>(text), FormatWholeInto(text, x, width));
}

namespace {
// The number as text: whole numbers in full, others with up to 15 significant digits.
QString numberText(double x) {
    // The test is also true for -0.0, so negative zero prints as "0".
    if (x == 0) return "0";
    // Whole values below 1e15 print in full, so 1e6 gives "1000000" rather than exponent form.
    if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15)
        return QString::number(static_cast<long long>(x));
    return QString::number(x, 'g', 15);
}
}  // namespace

QString CStr(double x) { return numberText(x); }

// Str and Print write a fraction between -1 and 1 without its leading zero: " .5", "-.5".
QString Str(double x) {
    QString s = numberText(x);
    if (s.startsWith("0.")) s.remove(0, 1);
    else if (s.startsWith("-0.")) s.remove(1, 1);
    return x < 0 ? s : " " + s;
}

// Adds the trailing space, e.g. PrintNumber(3) gives " 3 ".
QString PrintNumber(double x) { return Str(x) + " "; }

// Blanks are removed everywhere before parsing, not just at the ends, so "1 2 3" reads as 123.
double Val(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s.append(c);
    int i = 0, n = s.size();
    // Any other character after '&' gives 0. Digits stop at the first character invalid for the
    // base, or once the value passes 32 bits.
    if (n >= 2 && s[0] == '&') {
        QChar p = s[1].toUpper();
        int base = p == 'H' ? 16 : p == 'O' ? 8 : 0;
        if (base) {
            long long v = 0;
            int j = 2;
            for (; j < n; ++j) {
                int d = s[j].isDigit() ? s[j].digitValue()
                        : (base == 16 && s[j].toUpper() >= 'A' && s[j].toUpper() <= 'F')
                            ? s[j].toUpper().unicode() - 'A' + 10 : -1;
                if (d < 0 || d >= base) break;
                v = v * base + d;
                if (v > 0xFFFFFFFFLL) break;
            }
            // Hex and octal literals are 16- or 32-bit two's complement values.
            if (v <= 0xFFFF && j - 2 <= (base == 16 ? 4 : 6)) return double(int16_t(uint16_t(v)));
            return double(int32_t(uint32_t(v)));
        }
        return 0;
    }
    QString num;
    // The number is an optional sign, then digits with at most one dot; ".5" reads 0.5, and "."
    // alone gives 0.
    if (i < n && (s[i] == '+' || s[i] == '-')) num.append(s[i++]);
    bool digits = false, dot = false;
    while (i < n) {
        QChar c = s[i];
        if (c >= '0' && c <= '9') { num.append(c); digits = true; ++i; }
        else if (c == '.' && !dot) { num.append(c); dot = true; ++i; }
        else break;
    }
    if (!digits) return 0;
    // D works as an exponent marker like E. A marker with no digits after it is ignored, so "2e"
    // reads 2.
    if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        int j = i + 1;
        QString ex = "e";
        if (j < n && (s[j] == '+' || s[j] == '-')) ex.append(s[j++]);
        bool exDigits = false;
        while (j < n && s[j] >= '0' && s[j] <= '9') { ex.append(s[j++]); exDigits = true; }
        if (exDigits) num.append(ex);
    }
    bool ok = false;
    double v = num.toDouble(&ok);
    // A result out of range, such as "1e999", gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

int Len(const QString& s) { return s.size(); }

// Mid("abc", 2, -1) gives "bc"; a start past the end gives an empty string.
QString Mid(const QString& s, int start, int length) {
    if (start < 1) start = 1;
    if (start > s.size()) return QString();
    if (length < 0) return s.mid(start - 1);
    return s.mid(start - 1, length);
}

QString Left(const QString& s, int n) { return n <= 0 ? QString() : s.left(n); }
QString Right(const QString& s, int n) { return n <= 0 ? QString() : s.right(n); }

// Returns the 1-based position, or 0 when not found. An empty `find` returns `start` itself, e.g.
// InStr("ab", "", 3) is 3.
int InStr(const QString& s, const QString& find, int start) {
    if (start < 1) start = 1;
    if (start > s.size() + 1) return 0;
    if (find.isEmpty()) return start;
    int p = s.indexOf(find, start - 1, Qt::CaseSensitive);
    return p < 0 ? 0 : p + 1;
}

// Only space characters are trimmed; tabs stay.
QString LTrim(const QString& s) {
    int i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.mid(i);
}

QString RTrim(const QString& s) {
    int e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.left(e);
}

QString Trim(const QString& s) { return LTrim(RTrim(s)); }

QString Space(int n) { return n <= 0 ? QString() : QString(n, ' '); }

// The conversion to char16_t keeps only the low 16 bits of the code.
QString Chr(int code) { return QString(QChar(char16_t(code))); }

// Gives the first UTF-16 unit, or 0 for an empty string.
int Asc(const QString& s) { return s.isEmpty() ? 0 : s[0].unicode(); }

}  // namespace vb
