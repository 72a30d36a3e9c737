// Script lines split as a shell splits words, with the session's variables.
#include <gtest/gtest.h>

#include "tools/ostra-host/Words.h"

namespace ostra::hostapp {
namespace {

using Words = std::vector<std::string>;

// An empty `words` stands for a split that succeeds and gives no words, as for a blank or
// comment-only line; a failing line belongs in ErrorCase.
struct SplitCase {
    const char* line;
    Words words;
};

class Splitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splitting, GivesTheWordsAShellWould) {
    // NAME has a space in its value and EMPTY has no characters, so the cases can tell a
    // substituted value from text that is split after substitution.
    const Variables vars = {{"PORT", "4123"}, {"NAME", "two words"}, {"EMPTY", ""}};
    Words words;
    std::string error;
    ASSERT_TRUE(SplitWords(GetParam().line, vars, &words, &error)) << error;
    EXPECT_EQ(words, GetParam().words);
}

// Adjacent pieces join into one word until an unquoted blank: a"b c"d'e f' gives a, then b c, then
// d, then e f, which is "ab cde f". The braces in ${PORT}0 end the name before the 0, so 4123 and
// 0 make 41230.
INSTANTIATE_TEST_SUITE_P(
    Lines, Splitting,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"# all comment", {}},
        SplitCase{"click 1016", {"click", "1016"}},
        SplitCase{"  type\t1051   127.0.0.1  ", {"type", "1051", "127.0.0.1"}},
        SplitCase{"select \"Dancer L Hand\"", {"select", "Dancer L Hand"}},
        SplitCase{"select 'Dancer L Hand'", {"select", "Dancer L Hand"}},
        SplitCase{"select Dancer\\ L\\ Hand", {"select", "Dancer L Hand"}},
        SplitCase{"a\"b c\"d'e f'", {"ab cde f"}},
        SplitCase{"type 1051 \"\"", {"type", "1051", ""}},
        SplitCase{"type 1051 ''", {"type", "1051", ""}},
        SplitCase{"click 1016 # connect", {"click", "1016"}},
        SplitCase{"type 1051 a#b", {"type", "1051", "a#b"}},
        SplitCase{"x '#not a comment'", {"x", "#not a comment"}},
        SplitCase{"x '$PORT \"q\" \\n'", {"x", "$PORT \"q\" \\n"}},
        SplitCase{"x \"say \\\"hi\\\" \\$PORT \\n\"", {"x", "say \"hi\" $PORT \\n"}},
        SplitCase{"type 1055 $PORT", {"type", "1055", "4123"}},
        SplitCase{"type 1055 ${PORT}0", {"type", "1055", "41230"}},
        SplitCase{"x \"at $PORT\"", {"x", "at 4123"}},
        // A value is never split again, and an empty one still makes a word when quoted.
        SplitCase{"select $NAME", {"select", "two words"}}, SplitCase{"x \"$EMPTY\"", {"x", ""}},
        SplitCase{"x '$NAME'", {"x", "$NAME"}}, SplitCase{"x $ 5$ $-", {"x", "$", "5$", "$-"}}));

struct ErrorCase {
    const char* line;
    const char* error;
};

class SplitErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SplitErrors, NameWhatIsWrong) {
    Words words;
    std::string error;
    // PORT is the one variable passed in, so $HOME has to be refused even where the environment
    // defines it.
    EXPECT_FALSE(SplitWords(GetParam().line, {{"PORT", "1"}}, &words, &error));
    // The whole message is compared, so rewording an error in SplitWords means changing the table
    // below too.
    EXPECT_EQ(error, GetParam().error);
}

// ${PORT fails for its missing brace although PORT is known, while ${} is closed but names
// nothing, which leaves a bare $ at the end of its message.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitErrors,
    ::testing::Values(ErrorCase{"select \"Dancer", "unterminated double quote"},
                      ErrorCase{"select 'Dancer", "unterminated single quote"},
                      ErrorCase{"select Dancer\\", "the line ends in a backslash"},
                      ErrorCase{"type 1055 $HOME", "unknown variable $HOME"},
                      ErrorCase{"type 1055 ${PORT", "unterminated ${"},
                      ErrorCase{"type 1055 ${}", "unknown variable $"}));

}  // namespace
}  // namespace ostra::hostapp
