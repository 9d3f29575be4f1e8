#include "engine/commands/arima/arima_internal.hpp"
namespace vk::arima {
void BJUNIT(arima_run&) {}
}
