#include "intcon/console.hpp"
