/*
 * Explicitly instantiates BasicFrontBudget for FrontRanking, so its members are compiled here.
 */
#include "service/detail/FrontBudget.h"

#include "service/detail/FrontBudgetImpl.h"

namespace tovan::service::detail {

template class BasicFrontBudget<FrontRanking>;

}  // namespace tovan::service::detail
