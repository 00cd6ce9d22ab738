// Where the tools look for the plugin module when none is named: relative to
// their own executable (installed tree first, then the build tree), with the
// environment variable overriding both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/plugin_location.h"

namespace {

// A throw-away tree: <root>/bin for the program, and the module wherever a
// case puts it.
class PluginTree {
public:
    PluginTree() {
        char pattern[] = "/tmp/lumivex-plugin-XXXXXX";
        // mkdtemp fills in the X's inside the array itself, so the pattern must be a writable
        // array and not a string literal. An empty root marks failure.
        root = mkdtemp(pattern) ? pattern : "";
        dir("bin");
    }
    ~PluginTree() { std::system(("rm -rf '" + root + "'").c_str()); }
    // mkdir makes one level and its result is dropped, so parents have to be created first,
    // outermost first.
    void dir(const std::string& rel) { mkdir((root + "/" + rel).c_str(), 0755); }
    void file(const std::string& rel) {
        if (FILE* f = std::fopen((root + "/" + rel).c_str(), "w")) std::fclose(f);
    }
    std::string root;
};

// Relative to the program's folder, in order of preference: from <root>/bin the second gives
// <root>/VandoLumivex.so.
const std::vector<std::string> kCandidates = {"../lib/vando-lumivex/ffgl/VandoLumivex.so", "../VandoLumivex.so"};

TEST(PluginLocation, FoundRelativeToTheProgramWithTheEnvironmentFirst) {
    struct Case {
        const char* what;
        bool installed, buildTree;
        const char* environment;
        std::string expected;  // relative to the tree's root unless absolute
    };
    // A module that exists is expected with "bin/.." folded away; when none exists, the first
    // candidate comes back merely joined to the program's folder, so "bin/../" stays.
    const Case cases[] = {
        {"installed layout", true, false, nullptr, "lib/vando-lumivex/ffgl/VandoLumivex.so"},
        {"build tree", false, true, nullptr, "VandoLumivex.so"},
        {"installed wins over the build tree", true, true, nullptr, "lib/vando-lumivex/ffgl/VandoLumivex.so"},
        {"none: the first place, for the message", false, false, nullptr,
         "bin/../lib/vando-lumivex/ffgl/VandoLumivex.so"},
        {"environment, absolute", true, true, "/opt/fx/Other.so", "/opt/fx/Other.so"},
        {"environment, relative to the working folder", true, false, "fx/Other.so", "/work/here/fx/Other.so"},
        {"empty environment is not set", false, true, "", "VandoLumivex.so"},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps one case's module from being found by the next.
        PluginTree tree;
        ASSERT_FALSE(tree.root.empty());
        if (c.installed) {
            tree.dir("lib");
            tree.dir("lib/vando-lumivex");
            tree.dir("lib/vando-lumivex/ffgl");
            tree.file("lib/vando-lumivex/ffgl/VandoLumivex.so");
        }
        if (c.buildTree) tree.file("VandoLumivex.so");
        char resolvedRoot[4096];
        // Symbolic links in the temporary path are resolved first, so the expected prefix still
        // matches if the lookup returns a resolved path.
        ASSERT_TRUE(realpath(tree.root.c_str(), resolvedRoot));
        const std::string found =
            tools::findPlugin(std::string(resolvedRoot) + "/bin", kCandidates, c.environment, "/work/here");
        EXPECT_EQ(found, c.expected[0] == '/' ? c.expected : std::string(resolvedRoot) + "/" + c.expected)
            << c.what;
    }
}

TEST(PluginLocation, ProgramFolderIsThisTestsFolder) {
    const std::string folder = tools::programFolder();
    ASSERT_FALSE(folder.empty());
    // This ties the test to its binary's name: renaming render_logic_tests makes it fail.
    EXPECT_EQ(access((folder + "/render_logic_tests").c_str(), X_OK), 0) << folder;
}

}  // namespace
