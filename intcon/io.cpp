#include "intcon/io.hpp"
