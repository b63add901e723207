#pragma once

#include <gtest/gtest.h>

#include <string>

namespace plebix::testing {

// Names each instance of a table test after the `name` field of its case, so a failure
// says which row broke. The name must be a valid identifier.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
        return param_info.param.name;
    }
};

}  // namespace plebix::testing
