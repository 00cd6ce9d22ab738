// One place that brings in the GL entry points (GLEW) for the framework.
#pragma once

#include <GL/glew.h>
