#pragma once
// The one way into Boost.Asio. Boost 1.74's Asio uses std::exchange without including <utility>,
// which g++ 12 in C++20 mode does not pull in by itself.

#include <utility>

#include <boost/asio.hpp>
