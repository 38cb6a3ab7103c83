#include "console/screen.hpp"

#include <gtest/gtest.h>
