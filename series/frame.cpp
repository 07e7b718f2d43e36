#include "series/frame.hpp"
