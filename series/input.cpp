#include "series/input.hpp"
