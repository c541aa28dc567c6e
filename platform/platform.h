// The platform layer's public interface.
#pragma once

#include "platform/application.h"
#include "platform/buttons.h"
#include "platform/classes.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/jpeg.h"
#include "platform/png.h"
#include "platform/printers.h"
#include "platform/stdctrls.h"
#include "platform/streams.h"
#include "platform/types.h"
