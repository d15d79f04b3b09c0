// SPDX-License-Identifier: MIT
// A machine for the demonstration's screens, run in an empty directory of
// their own so that the record files of one test never meet another's.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/screens.h"
#include "fixture.h"

using namespace qox1::pc;

class demo_test : public machine_test {
protected:
    std::filesystem::path home, dir;

    void SetUp() override {
        machine_test::SetUp();
        home = std::filesystem::current_path();
        char name[] = "/tmp/qox1-demo-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        std::filesystem::current_path(dir);
        numeric_rec = {};
        character_rec = {};
    }

    void TearDown() override {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }

    static std::vector<uint8_t> file_bytes(const char *name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void write_file(const char *name, const std::vector<uint8_t> &bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Row 24 from column 2, without the trailing blanks.
    static std::string message() {
        std::string m = script_row(24).substr(1);
        return m.substr(0, m.find_last_not_of(' ') + 1);
    }

    // Screen text and attributes, for exact comparisons.
    static std::vector<uint8_t> cells() {
        const uint8_t *s = pc_screen();
        return {s, s + 4000};
    }
};
