#pragma once
// Boost 1.74's Asio uses std::exchange without including <utility>, which g++ 12 rejects in C++20.
// Every file of the simulator reaches Asio through this header.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
// clang-format on
