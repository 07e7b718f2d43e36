#include "series/extended.hpp"
