// The prediction set-ups read what a family keeps after its K coefficients:
// the layouts of the coefficient vector, the values RHO= and SRHO= give
// instead, and the cross-section FCAST picks from a pooled vector.
#include "engine/estimation/prediction_models.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vk::real;
using vk::est::prediction_model;
using vk::est::prediction_request;

double d(real x) { return static_cast<double>(x); }

std::vector<double> doubles(const std::vector<real>& v) {
  std::vector<double> out;
  for (real x : v) out.push_back(d(x));
  return out;
}

prediction_request request(std::vector<real> coef, int k, int nlist) {
  prediction_request rq;
  rq.coef = std::move(coef);
  rq.k = k;
  rq.nlist = nlist;
  return rq;
}

TEST(PredictionModels, AutoregressiveCoefficientsFollowTheK) {
  struct row {
    int order;
    bool rho_given, srho_given;
    bool has_rho, has_rho2;
    real rho, rho2;
  };
  const row rows[] = {
      {0, false, false, true, false, 0.7, 0},    // ORDER=0 counts as 1
      {2, false, false, true, true, 0.7, -0.2},  // both from the vector
      {2, true, false, false, true, 0, -0.2},    // RHO= given: the 2nd only
      {2, true, true, false, false, 0, 0},       // both given
  };
  for (const row& r : rows) {
    prediction_request rq = request({1, 2, 0.7, -0.2}, 2, 3);
    rq.order = r.order;
    rq.rho_given = r.rho_given;
    rq.srho_given = r.srho_given;
    prediction_model m;
    ASSERT_TRUE(vk::est::autoregressive_prediction(rq, m));
    EXPECT_TRUE(m.autoregressive);
    EXPECT_EQ(m.order, r.order == 0 ? 1 : r.order);
    EXPECT_EQ(m.has_rho, r.has_rho);
    EXPECT_EQ(m.has_rho2, r.has_rho2);
    if (m.has_rho) {
      EXPECT_EQ(d(m.rho), d(r.rho));
    }
    if (m.has_rho2) {
      EXPECT_EQ(d(m.rho2), d(r.rho2));
    }
  }
  // A vector of the K coefficients alone leaves the shared rho in place.
  prediction_model m;
  ASSERT_TRUE(vk::est::autoregressive_prediction(request({1, 2}, 2, 3), m));
  EXPECT_FALSE(m.has_rho);
}

TEST(PredictionModels, BoxCoxPowersThenTheAutocorrelation) {
  // K = 3 (two regressors and the constant), four list entries.
  prediction_model plain;
  ASSERT_TRUE(vk::est::box_cox_prediction(request({1, 2, 3, 0.5, 0, 1, 0.25}, 3, 4), plain));
  EXPECT_EQ(doubles(plain.powers), (std::vector<double>{0.5, 0, 1, 0.25}));
  EXPECT_FALSE(plain.autoregressive);

  prediction_model ar;
  ASSERT_TRUE(vk::est::box_cox_prediction(request({1, 2, 3, 0.5, 0, 1, 0.25, 0.6}, 3, 4), ar));
  EXPECT_TRUE(ar.autoregressive);
  EXPECT_TRUE(ar.has_rho);
  EXPECT_EQ(d(ar.rho), d(real(0.6)));

  // A short vector: the missing powers are 1 (no transformation).
  prediction_model short_vec;
  ASSERT_TRUE(vk::est::box_cox_prediction(request({1, 2, 3, 0.5}, 3, 4), short_vec));
  EXPECT_EQ(doubles(short_vec.powers), (std::vector<double>{0.5, 1, 1, 1}));
}

TEST(PredictionModels, PooledCrossSectionFromTheVector) {
  // K = 2, N = 3: rho 1..3, standard errors 1..3, fixed effects 1..3.
  const std::vector<real> v = {10, 20, 0.1, 0.2, 0.3, 1.5, 2.5, 3.5, -1, -2, -3};
  struct row {
    int csnumber;
    real poolse;
    int picked;
    real rho, se, effect;
  };
  const row rows[] = {
      {2, 0, 2, 0.2, 2.5, -2},  // the cross-section's own values
      {0, 0, 1, 0.1, 1.5, -1},  // clipped up to the first
      {9, 0, 3, 0.3, 3.5, -3},  // and down to the last
      {2, 4, 2, 0.2, 4, -2},    // POOLSE= wins over the vector
  };
  for (const row& r : rows) {
    prediction_request rq = request(v, 2, 3);
    rq.ncross = 3;
    rq.csnumber = r.csnumber;
    rq.poolse = r.poolse;
    rq.fixed = true;
    prediction_model m;
    ASSERT_TRUE(vk::est::pooled_prediction(rq, m));
    EXPECT_EQ(m.csnumber, r.picked);
    EXPECT_EQ(d(m.rho), d(r.rho));
    EXPECT_EQ(d(m.pool_se), d(r.se));
    EXPECT_TRUE(m.has_fixed);
    EXPECT_EQ(d(m.fixed_effect), d(r.effect));
  }
  // Without FIXED no effect is added.
  prediction_request rq = request(v, 2, 3);
  rq.ncross = 3;
  rq.csnumber = 1;
  prediction_model m;
  ASSERT_TRUE(vk::est::pooled_prediction(rq, m));
  EXPECT_FALSE(m.has_fixed);
}

TEST(PredictionModels, PooledNeedsTheNumberOfCrossSections) {
  prediction_model m;
  EXPECT_FALSE(vk::est::pooled_prediction(request({1, 2}, 2, 3), m));
  EXPECT_EQ(m.error, " ...ERROR..NCROSS= OPTION REQUIRED FOR POOL");
  EXPECT_EQ(m.err, 49009);
}

TEST(PredictionModels, EntropyChoiceModelHasNoLinearCombination) {
  prediction_model linear;
  EXPECT_TRUE(vk::est::entropy_prediction(request({1, 2}, 2, 3), linear));
  EXPECT_TRUE(linear.error.empty());
  auto rq = request({1, 2, 3, 4}, 4, 5);
  rq.choice = true;
  prediction_model m;
  EXPECT_FALSE(vk::est::entropy_prediction(rq, m));
  EXPECT_EQ(m.error, " ...ERROR..FCAST IS NOT AVAILABLE FOR A MULTINOMIAL CHOICE MODEL");
  EXPECT_EQ(m.err, 49999);
  // DIAGNOSE is refused in its own words and number.
  rq.command = "DIAGNOSE";
  prediction_model d;
  EXPECT_FALSE(vk::est::entropy_prediction(rq, d));
  EXPECT_EQ(d.error, " ...ERROR..DIAGNOSE IS NOT AVAILABLE FOR A MULTINOMIAL CHOICE MODEL");
  EXPECT_EQ(d.err, 69999);
}

TEST(PredictionModels, NonlinearAutoregressiveCoefficientsEndTheVector) {
  // Two model coefficients, then the autoregressive ones; ORDER= may ask
  // for fewer than the model has, never for more.
  struct row {
    int ar, order;
    bool autoregressive;
    int order_used;
    bool has_rho2;
  };
  const row rows[] = {
      {0, 0, false, 0, false},  // no autoregressive errors
      {0, 2, false, 0, false},  // ORDER= alone makes none
      {1, 0, true, 1, false},  {1, 2, true, 1, false},
      {2, 0, true, 2, true},   {2, 1, true, 1, false},
  };
  for (const row& r : rows) {
    prediction_request rq = request({9.9, 0.2, 0.6, -0.1}, 2, 3);
    rq.coef.resize(static_cast<std::size_t>(2 + r.ar));
    rq.autoregressive = r.ar;
    rq.order = r.order;
    prediction_model m;
    ASSERT_TRUE(vk::est::equation_prediction(rq, m));
    EXPECT_EQ(m.autoregressive, r.autoregressive) << r.ar << " " << r.order;
    if (!r.autoregressive) continue;
    EXPECT_EQ(m.order, r.order_used);
    EXPECT_TRUE(m.has_rho);
    EXPECT_EQ(d(m.rho), d(real(0.6)));
    EXPECT_EQ(m.has_rho2, r.has_rho2);
    if (r.has_rho2) {
      EXPECT_EQ(d(m.rho2), d(real(-0.1)));
    }
  }
}

}  // namespace
