// A fixture for the settings tests: a temporary directory made the current
// one, the settings path formed in it, and the previous directory restored.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/SettingsFile.h"
#include "tests/platform/text/ProfileTestSupport.h"

class SettingsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        FormSettingsPath();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        ResetSettingsPathForTesting();
    }

    std::string IniPath() const { return dir_.File("KELMAR32.INI"); }
    void GivenFile(std::string_view bytes) { WriteFileBytes(IniPath(), bytes); }

    ProfileTempDir dir_;
    std::filesystem::path previous_;
};
