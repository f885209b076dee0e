#include "Platform/Media/Internal/ChannelRemix.h"

#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace Platform::Media::Internal {

int setUpChannelRemix(SwrContext& context, int inputChannels, int outputChannels) {
    if (inputChannels == 1 && outputChannels > 1) {
        const std::vector<double> everyChannelGetsTheSignal(static_cast<std::size_t>(outputChannels), 1.0);
        return swr_set_matrix(&context, everyChannelGetsTheSignal.data(), 1);
    }
    // The largest sum of one output channel's coefficients that the default matrix is scaled down to.
    return av_opt_set_double(&context, "rematrix_maxval", 1.0, 0);
}

}  // namespace Platform::Media::Internal
