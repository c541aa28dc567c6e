// The geodb unit's public interface.
#pragma once
