// The platform layer's public interface.
#pragma once

#include "platform/application.h"
#include "platform/classes.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/types.h"
