// The Qt widget test classes by name, filled by QV_GUI_TEST in each test file.
#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qv::test {

inline std::map<std::string, std::function<std::unique_ptr<QObject>()>>& guiTests() {
    static std::map<std::string, std::function<std::unique_ptr<QObject>()>> tests;
    return tests;
}

struct GuiTestRegistration {
    GuiTestRegistration(const char* name, std::function<std::unique_ptr<QObject>()> make) {
        guiTests().emplace(name, std::move(make));
    }
};

}  // namespace qv::test

#define QV_GUI_TEST(Class) \
    static const ::qv::test::GuiTestRegistration registration##Class(#Class, [] { return std::make_unique<Class>(); });
