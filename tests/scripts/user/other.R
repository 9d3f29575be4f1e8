vk_results <- list(TWICE = 2 * vk_data$Y)
