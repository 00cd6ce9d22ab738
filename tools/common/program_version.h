// The version the tools print for --version: the project's version, with the
// commit when the build is not of a release tag ("1.0.0+g66f63bd").
#pragma once

namespace tools {

const char* programVersion();

}  // namespace tools
