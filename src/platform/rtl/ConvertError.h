// The run time's conversion error. Its messages are the run time's own English texts
// ("'x' is not a valid floating point value"), as the original shows them.
#pragma once

#include <stdexcept>

namespace rtl {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rtl
