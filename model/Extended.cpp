#include "model/Extended.h"

namespace vellum {

Extended80 DoubleToExtended(double)
{
    return {};
}

double ExtendedToDouble(const Extended80&)
{
    return 0;
}

}  // namespace vellum
