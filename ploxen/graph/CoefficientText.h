// How a coefficient typed at the graph screen's prompts reads.
#pragma once

namespace ploxen {

enum class CoefficientText {
    Number,      // a whole decimal number (an empty text is 0)
    FitRequest,  // not a number, but it holds a "?"
    Refused,     // anything else: the prompt is asked again
};
CoefficientText ConvertCoefficient(const char* text, double& value);

}  // namespace ploxen
