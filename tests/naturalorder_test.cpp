// The gallery's order of names: digits as numbers, letters in either case
// alike, and a total order for names that look alike.
#include <gtest/gtest.h>

#include <string>

#include "gallery/naturalorder.h"

namespace tovrel {
namespace {

struct OrderCase {
    const char* label;
    std::string first;
    std::string second;
    int order;  // -1: first before second, 0: the same, 1: after
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

// Brings any result down to -1, 0 or 1, so the test holds NaturalCompare to the sign alone and not
// to a size.
int Sign(int n) { return (n > 0) - (n < 0); }

TEST_P(NaturalOrder, ComparesDigitsAsNumbers) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(Sign(NaturalCompare(c.first, c.second)), c.order) << c.first << " | " << c.second;
    // The swapped call must give the opposite sign, so each row also checks that the order does
    // not depend on which name comes first.
    EXPECT_EQ(Sign(NaturalCompare(c.second, c.first)), -c.order) << c.second << " | " << c.first;
}

// Digit runs compare by value: in a2b10 and a2b9 the 10 is above the 9, though its first byte is
// lower. Zeros and case count only as a last resort, so pic02a comes before pic2b by its letter,
// while pic01 and pic1 differ by the zero alone. 18446744073709551616 is 2 to the 64th, one more
// than a 64-bit integer holds, so converting the digits would not do. Bytes above 127 sort as
// unsigned, after z.
INSTANTIATE_TEST_SUITE_P(
    Names, NaturalOrder,
    ::testing::Values(OrderCase{"TwoBeforeTen", "pic2.def", "pic10.def", -1},
                      OrderCase{"ZeroBeforeOne", "pic0", "pic1", -1},
                      OrderCase{"TenBeforeHundred", "pic10", "pic100", -1},
                      OrderCase{"NineBeforeTen", "pic9", "pic10", -1},
                      OrderCase{"NoNumberFirst", "pic", "pic0", -1},
                      OrderCase{"LettersInEitherCase", "circle.def", "GRADIENT.DEF", -1},
                      OrderCase{"UpperAndLowerAfterFolding", "GRADIENT.DEF", "letters.def", -1},
                      OrderCase{"Blanks", "type 2", "type 10", -1},
                      OrderCase{"NumbersInTheMiddle", "a2b10", "a2b9", 1},
                      OrderCase{"LeadingZerosAfterLetters", "pic02a", "pic2b", -1},
                      OrderCase{"LeadingZerosTellApart", "pic01", "pic1", -1},
                      OrderCase{"ZeroAndZeros", "0", "00", -1},
                      OrderCase{"CaseTellsApart", "A", "a", -1},
                      OrderCase{"Same", "knight.def", "knight.def", 0},
                      OrderCase{"Empty", "", "a", -1},
                      OrderCase{"LongerThanAnyInteger", "n18446744073709551616", "n18446744073709551615", 1},
                      OrderCase{"ManyDigits", "n99999999999999999999999999", "n100000000000000000000000000", -1},
                      OrderCase{"DigitBeforeLetter", "1a", "a", -1},
                      OrderCase{"BytesAbove127", "z", "\xC3\xA9", -1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tovrel
