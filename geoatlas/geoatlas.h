// The geoatlas unit's public interface.
#pragma once
