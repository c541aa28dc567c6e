// The geomap unit's public interface.
#pragma once
