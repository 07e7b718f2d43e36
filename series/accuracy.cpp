#include "series/accuracy.hpp"
