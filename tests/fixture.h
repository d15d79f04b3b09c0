// SPDX-License-Identifier: MIT
// A fresh script-host machine and fresh library state for every test.
#pragma once

#include <gtest/gtest.h>

#include <qox1/qox1.h>
#include <qox1/script.h>

class machine_test : public ::testing::Test {
protected:
    void SetUp() override { power_on(); }
    void power_on(const script_setup &setup = {});
};
