#include "core/MemPage.h"
#include <gtest/gtest.h>
