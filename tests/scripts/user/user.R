cat("R received", nrow(vk_data), "rows of", paste(names(vk_data), collapse = " "), "\n")
cat("command", vk_command, "constant", vk_options$CONSTANT, "beg", vk_options$BEG, "\n")
if ("CONSTANT" %in% names(vk_data)) {
  fit <- lm(Y ~ X, data = vk_data)
  vk_results <- list(RMEAN = mean(vk_data$Y), RCOEF = coef(fit))
} else {
  fit <- lm(Y ~ X - 1, data = vk_data)
  vk_results <- list(RFIT = fitted(fit))
}
