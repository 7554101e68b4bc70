/*
 * Checks the number, text and list helpers against fixed expected values: Round, CInt and CLng
 * round halves to even, Int floors, Fix truncates, and IDiv and Mod round both operands before
 * dividing. Format instead rounds halves away from zero and pads to its pattern. The text
 * functions count characters from 1, the GBK codec refuses characters it cannot encode and never
 * splits one, and SortList keeps its items in order as they are added. Each test builds its own
 * values and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/sortlist.h"
#include "platform/textcodec.h"
#include "platform/vbtext.h"

using namespace vb;

TEST(VbNumbers, RoundAndConversionsGoHalfToEven) {
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(CInt(0.5), 0);
    EXPECT_EQ(CInt(1.5), 2);
    EXPECT_EQ(CLng(-1.5), -2);
    // 32767.6 rounds to 32768, one past the 16-bit range, and 3e9 is past the 32-bit range, so
    // both conversions throw.
    EXPECT_THROW(CInt(32767.6), Overflow);
    EXPECT_THROW(CLng(3e9), Overflow);
    EXPECT_EQ(Int(-1.5), -2);
    EXPECT_EQ(Fix(-1.5), -1);
}

// Round gives what the rounding mode of the processor gives (to nearest, ties to even) for every
// double: halves, the sign of a zero, the edges of the whole numbers' range, infinities and NaN.
TEST(VbNumbers, RoundIsTheNearestWholeNumberHalvesToEven) {
    // 0.49999999999999994 is the largest double below 0.5, so it must round to 0.
    const double cases[] = {0.0, -0.0, 0.5, -0.5, 0.49999999999999994, -0.3, 1.5, 2.5, -3.5, 1e-300, 1234567.5,
                            -1234568.5, 4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                            1e300, -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    for (double x : cases) {
        const double r = Round(x), expected = std::nearbyint(x);
        EXPECT_EQ(r, expected) << x;
        // Equal values are not enough: -0.5 must round to -0, and EXPECT_EQ treats -0 and +0 as
        // equal.
        EXPECT_EQ(std::signbit(r), std::signbit(expected)) << x;
    }
    EXPECT_TRUE(std::isnan(Round(std::numeric_limits<double>::quiet_NaN())));
    // Every quarter from -2000 to 2000, and values spread over many magnitudes.
    for (int q = -8000; q <= 8000; ++q) EXPECT_EQ(Round(q / 4.0), std::nearbyint(q / 4.0)) << q / 4.0;
    // Multiplying by 1.7 from 0.37 reaches 1e18 in about 80 steps, from fractions up to values
    // with no fractional part.
    for (double x = 0.37; x < 1e18; x *= 1.7) {
        EXPECT_EQ(Round(x), std::nearbyint(x)) << x;
        EXPECT_EQ(Round(-x), std::nearbyint(-x)) << -x;
    }
}

TEST(VbNumbers, IntegerDivisionRoundsOperandsThenTruncates) {
    EXPECT_EQ(IDiv(7, 2), 3);
    // -7 / 2 = -3.5 truncates toward zero, giving -3 rather than the floor, -4.
    EXPECT_EQ(IDiv(-7, 2), -3);
    EXPECT_EQ(IDiv(2.5, 1), 2);   // 2.5 rounds to 2 first
    EXPECT_EQ(IDiv(7.5, 2.5), 4); // 8 \ 2
    EXPECT_EQ(IDiv(150, 12), 12);
    // The remainder takes the sign of the dividend: -7 = -2 × 3 - 1.
    EXPECT_EQ(Mod(-7, 3), -1);
    EXPECT_EQ(Mod(7.5, 3), 2);  // 8 Mod 3
    // 0.4 rounds to 0 before dividing, so this is a division by zero.
    EXPECT_THROW(IDiv(1, 0.4), std::domain_error);
}

TEST(VbNumbers, FormatRoundsHalfAwayFromZeroAndPads) {
    // 2.5 gives "3" here, where Round gives 2. 123456 is wider than its pattern and is not cut.
    // -0.0001 rounds to zero and loses its minus sign.
    const std::tuple<double, const char*, const char*> cases[] = {
        {2.5, "0", "3"},          {-2.5, "0", "-3"},          {-7, "000", "-007"},
        {96, "00000", "00096"},   {123456, "00000", "123456"}, {6, "0.000", "6.000"},
        {1.0005, "0.000", "1.001"}, {1.125, "000.000", "001.125"}, {-0.0001, "0.000", "0.000"},
    };
    for (auto [value, pattern, text] : cases) EXPECT_EQ(Format(value, pattern), text) << value << " " << pattern;
}

TEST(VbNumbers, FormatOfAWholeNumberWritesWhatFormatWrites) {
    const std::tuple<int64_t, int> cases[] = {
        {0, 1},      {7, 1},       {9, 3},          {-7, 3},          {96, 5},
        {99999, 5},  {123456, 5},  {-123456, 5},    {2147483647, 5},  {-2147483648LL, 5},
    };
    for (auto [value, width] : cases) {
        const QString pattern(width, QLatin1Char('0'));
        EXPECT_EQ(FormatWhole(value, width), Format(double(value), pattern)) << value << " " << width;
    }
    // FormatWholeInto returns the count of characters it wrote, so the second call appends. The
    // width pads only the digits: -48 at width 5 gives "-00048".
    char16_t text[2 * kFormatWholeRoom];
    int n = FormatWholeInto(text, 3, 1);
    n += FormatWholeInto(text + n, -48, 5);
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(text), n), "3-00048");
}

TEST(VbNumbers, TextOfNumbers) {
    // Str leaves a space where a plus sign would stand and drops the zero before the point. CStr
    // does neither.
    EXPECT_EQ(Str(12), " 12");
    EXPECT_EQ(Str(-3), "-3");
    const std::tuple<double, const char*, const char*> cases[] = {
        {0.5, " .5", "0.5"}, {-0.5, "-.5", "-0.5"}, {-0.001, "-.001", "-0.001"}, {92.5, " 92.5", "92.5"}};
    for (auto [value, str, cstr] : cases) {
        EXPECT_EQ(Str(value), str) << value;
        EXPECT_EQ(CStr(value), cstr) << value;
    }
    // PrintNumber adds a trailing space after Str's text.
    EXPECT_EQ(PrintNumber(-0.25), "-.25 ");
    EXPECT_EQ(PrintNumber(3), " 3 ");
}

TEST(VbNumbers, ValReadsTheLeadingNumber) {
    // Val skips spaces inside the number ("1 2" gives 12). It stops at a second point, and ignores
    // an exponent with no digits. "&HFFFF" reads as a signed 16-bit value, -1.
    const std::pair<const char*, double> cases[] = {
        {"  12.5abc", 12.5}, {"abc", 0}, {"-3", -3},       {"1 2", 12},    {"1.5.3", 1.5},
        {"2e3x", 2000},      {"2e", 2},  {"&H10", 16},     {"&HFFFF", -1}, {"&O17", 15},
        {"", 0},             {".", 0},   {"+.5", 0.5},
    };
    for (auto [text, value] : cases) EXPECT_EQ(Val(text), value) << text;
}

TEST(VbText, StringFunctionsCountFromOne) {
    // Len counts characters, not bytes: two CJK characters plus "ab" give 4.
    EXPECT_EQ(Len("领唱ab"), 4);
    EXPECT_EQ(Mid("00096我", 6), "我");
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abc", 5, 1), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(InStr("a|b|c", "|"), 2);
    EXPECT_EQ(InStr("a|b|c", "|", 3), 4);
    EXPECT_EQ(InStr("abc", "x"), 0);
    // Only spaces are trimmed: the tab stays.
    EXPECT_EQ(Trim("  a b \t "), "a b \t");
}

TEST(TextCodec, GbkRoundTripAndMissingCharacters) {
    auto bytes = textcodec::toGbk("领唱");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, QByteArray::fromHex("C1ECB3AA"));
    EXPECT_EQ(textcodec::fromGbk(*bytes), "领唱");
    // ASCII takes one byte and each CJK character two, so "A领" is 3 bytes.
    EXPECT_EQ(textcodec::gbkLength("A领"), 3);
    // A character GBK lacks is reported, not silently changed.
    QString emoji = QString::fromUtf8("a\xF0\x9F\x8E\xB5");
    EXPECT_FALSE(textcodec::toGbk(emoji).has_value());
    EXPECT_FALSE(textcodec::canEncode(emoji));
    bool lossless = true;
    // The text is still fitted, but lossless reports the dropped character.
    textcodec::toGbkFitting(emoji, 10, &lossless);
    EXPECT_FALSE(lossless);
}

TEST(TextCodec, FittingNeverSplitsACharacter) {
    // "ab领" fills 4 of the 5 bytes; 唱 would need 2 more, so it is left out whole.
    EXPECT_EQ(textcodec::toGbkFitting("ab领唱", 5), QByteArray::fromHex("6162C1EC"));
    EXPECT_EQ(textcodec::toGbkFitting("ab领唱", 6), QByteArray::fromHex("6162C1ECB3AA"));
    // A lone lead byte in a file reads as a replacement character, never past the data.
    EXPECT_EQ(textcodec::fromGbk(QByteArray::fromHex("41C1")), QString("A") + QChar(0xFFFD));
}

TEST(SortList, OrdersLikeTheListControl) {
    SortList l;
    l.AddItem("00096b");
    l.AddItem("00012z");
    l.AddItem("00096a");
    l.AddItem("B");
    l.AddItem("a");
    l.AddItem("A");
    ASSERT_EQ(l.ListCount(), 6);
    EXPECT_EQ(l.List(0), "00012z");
    EXPECT_EQ(l.List(2), "00096b");
    // Case-insensitive first: "a" and "A" both before "B".
    EXPECT_EQ(l.List(5), "B");
    EXPECT_EQ(l.List(3).toUpper(), "A");
    // Digit keys sort as numbers only while they have the same width.
    SortList w;
    // Both keys begin with digits but differ in width, so they compare as text, and '1' sorts
    // before '9'.
    w.AddItem("100000x");
    w.AddItem("99999x");
    EXPECT_EQ(w.List(0), "100000x");
    w.RemoveItem(0);
    EXPECT_EQ(w.ListCount(), 1);
}
