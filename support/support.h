// The support libraries' public interface.
#pragma once

#include "support/basepack.h"
#include "support/drawframe.h"
#include "support/mathpack.h"
#include "support/pixelround.h"
#include "support/tagreader.h"
#include "support/vrkerror.h"
