// The laws' table, read by every law's part of the graph screen: its menu
// items, its prompts and labels, and its fit, checked law by law.
#include "graph/Laws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "TableOf.h"
#include "data/FileSet.h"
#include "graph/Fit.h"
#include "graph/GraphMenus.h"

using namespace ploxen;

namespace {

TEST(Laws, EachLawIsOneFormulaMenuItemInTableOrder) {
    ASSERT_EQ(Laws().size(), static_cast<size_t>(kLawCount));
    std::set<int> numbers;
    for (size_t i = 0; i < Laws().size(); ++i) {
        const Law& law = Laws()[i];
        SCOPED_TRACE(law.number);
        EXPECT_EQ(FindLaw(law.number), &law);
        EXPECT_TRUE(numbers.insert(law.number).second) << "numbers are the laws' own";
        const MenuItem& item = FormulaMenu.items[1 + i];
        EXPECT_EQ(item.identifier, kFormulaFirstLaw + static_cast<int>(i));
        EXPECT_EQ(item.text, law.menuText);
    }
    // The other items follow the laws, then the list ends.
    EXPECT_EQ(FormulaMenu.items[1 + kLawCount].identifier, kFormulaSeparator);
    EXPECT_EQ(FormulaMenu.items[1 + kLawCount + 4].identifier, kFormulaDataWindow);
    EXPECT_EQ(FormulaMenu.items[1 + kLawCount + 5].text, nullptr);
    for (const int unknown : {0, -1, kLawCount + 1, 31}) EXPECT_EQ(FindLaw(unknown), nullptr);
}

// A law with b asks for it and labels it; one without does neither, and its
// a prompt, printed with b as the one with b is, shows no number.
TEST(Laws, PromptsAndLabelsAskForTheLawsCoefficients) {
    for (const Law& law : Laws()) {
        SCOPED_TRACE(law.number);
        ASSERT_TRUE(law.coefficients == 1 || law.coefficients == 2);
        const bool withB = law.coefficients == 2;
        EXPECT_EQ(law.bPrompt != nullptr, withB);
        EXPECT_EQ(law.bLabel != nullptr, withB);
        EXPECT_EQ(std::strchr(law.aPrompt, '%') != nullptr, withB);
        ASSERT_NE(law.name, nullptr);
        ASSERT_NE(law.menuText, nullptr);
    }
}

// Pairs on a law's own curve give back its coefficients; the curve's height is
// the law's value scaled (a plot of ydot pixels for gymax).
TEST(Laws, TheFitOfPairsOnALawsCurveGivesBackItsCoefficients) {
    const std::vector<double> xs = {0.5, 1, 1.5, 2.5, 4, 6.5};
    for (const Law& law : Laws()) {
        SCOPED_TRACE(law.number);
        const double a = 1.75, b = law.coefficients == 2 ? -0.5 : 0;
        std::vector<double> ys;
        for (double x : xs) ys.push_back(law.height(a, b, x, 1, 1));
        const FitResult r = fitCoefficients(law.number, tableOf(xs, ys));
        ASSERT_TRUE(r.fitted);
        EXPECT_NEAR(r.a, a, 1e-12);
        EXPECT_NEAR(r.b, b, 1e-12);
        for (double x : xs)
            EXPECT_NEAR(law.height(a, b, x, 320, 25), law.height(a, b, x, 1, 1) * 320 / 25, 1e-9);
    }
    EXPECT_FALSE(fitCoefficients(kLawCount + 1, tableOf(xs, xs)).fitted);
}

}  // namespace
