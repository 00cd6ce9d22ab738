// The version the tools print for --version: the project's version, with the
// commit when the build is neither a release build nor of a release tag
// ("1.2.3+g66f63bd").
#pragma once

namespace tools {

const char* programVersion();

}  // namespace tools
