// The geobasics unit's public interface.
#pragma once
