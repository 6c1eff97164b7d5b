/*
 * Points the process-wide XDG_DATA_HOME at a folder of its own, so an instance must be alive
 * before the static writers or a provider open the group's defaults, and a second live instance
 * would redirect the first.
 */
#pragma once

// A fresh app-group root for one test: XDG_DATA_HOME points at a new temporary folder, removed afterwards.

#include "Resources/Settings.hpp"
#include "foundation/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

class TemporaryStore {
public:
    TemporaryStore() {
        // mkdtemp writes the final name over the six X's, so this must be a writable array.
        char pattern[] = "/tmp/nesk-widgets-test-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~TemporaryStore() {
        // Given an error code, remove_all reports a failed removal there and does not throw it out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;

    static void writeSnapshot(std::string_view json) {
        auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->set("nesk.widget.now", foundation::PropertyList::Data(json.begin(), json.end())));
    }
    static void writeValue(const foundation::PropertyList& value) {
        auto store = foundation::UserDefaults::open(nesk::AppGroupIdentifier);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->set("nesk.widget.now", value));
    }

private:
    std::string root_;
};
