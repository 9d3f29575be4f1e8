// Binary128 exponential by table and series in integer arithmetic (see
// real_exp.hpp).
#include "engine/core/real_exp.hpp"

#if VK_QUAD

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/real_arith.hpp"

namespace vk {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;
using i128 = __int128;

// The cast to 128 bits has to come before the shift: shifting a 64-bit word by 64 is undefined.
// The tables and bits_of both rely on this word order, high word first.
constexpr u128 wide(u64 hi, u64 lo) { return (u128(hi) << 64) | lo; }

// 2^(j/256) for j = 0..255 with 127 fraction bits, rounded to nearest, as
// its high and low words.
// clang-format off
constexpr u64 exp2_fraction[256][2] = {
    {0x8000000000000000, 0x0000000000000000},
    {0x8058d7d2d5e5f6b0, 0x94d589f608ee4aa2},
    {0x80b1ed4fd999ab6c, 0x25335719b6e6fd20},
    {0x810b40a1d81406d4, 0x0cef03ab14a66550},
    {0x8164d1f3bc030773, 0x7be56527bd14def5},
    {0x81bea1708dde6055, 0xa047bab784691314},
    {0x8218af4373fc25eb, 0x9c7cd106d23f3768},
    {0x8272fb97b2a5894c, 0x3793aa0d08c818fb},
    {0x82cd8698ac2ba1d7, 0x3e2a475b46520bff},
    {0x83285071e0fc4546, 0x90950cc78d29f057},
    {0x8383594eefb6ee36, 0xe201d4ec3d93f684},
    {0x83dea15b9541b132, 0x334544586ffe6d47},
    {0x843a28c3acde4046, 0x1af92eca13fd1582},
    {0x8495efb3303efd2f, 0xf38ffeb805e1418a},
    {0x84f1f656379c1a29, 0x0f03062c26b5ba5d},
    {0x854e3cd8f9c8c95d, 0x16c873d1d378c1ca},
    {0x85aac367cc487b14, 0xc5c95b8c2154c1b2},
    {0x86078a2f23642a9f, 0x3120da439de139d7},
    {0x8664915b923fba03, 0xdb82dc49ee2f4556},
    {0x86c1d919caef5c87, 0xd6437819d2bd2d28},
    {0x871f61969e8d1010, 0x3a1727c57b52a956},
    {0x877d2afefd4e256c, 0x48c8757fbc915a95},
    {0x87db357ff698d791, 0x9048eec50a1328a7},
    {0x88398146b919f1d4, 0x6eb1692fdd53eae0},
    {0x88980e8092da8527, 0x5df8d76c98c67563},
    {0x88f6dd5af155ac6b, 0x75611f8091c09a2a},
    {0x8955ee03618e5fdc, 0x95d69926b4717b94},
    {0x89b540a7902557a3, 0xbdc116dc8c41c9a5},
    {0x8a14d575496efd9a, 0x080ca1d92c3680c2},
    {0x8a74ac9a79896e46, 0xe17c640bb54a0880},
    {0x8ad4c6452c728924, 0x06ab9eeab09dfc95},
    {0x8b3522a38e1e1031, 0xe47705d43464e763},
    {0x8b95c1e3ea8bd6e6, 0xfbe4628758a53c90},
    {0x8bf6a434adde0084, 0xf1ff1562d3210f95},
    {0x8c57c9c4646f4ddd, 0xfb85cd1e1282e4be},
    {0x8cb932c1bae97a95, 0x5bb0be2fc1058a5a},
    {0x8d1adf5b7e5ba9e5, 0xb4c7b4968e41ad36},
    {0x8d7ccfc09c50e2f7, 0xf0b496d24ffd47a7},
    {0x8ddf042022e69cd5, 0x8f395a213f1afcd6},
    {0x8e417ca940e35a01, 0x2ef0021f191cf149},
    {0x8ea4398b45cd53c0, 0x2dc0144c8783d4c6},
    {0x8f073af5a2013520, 0x44feee692437dd30},
    {0x8f6a8117e6c8e5c4, 0x0cffb0890e8f2827},
    {0x8fce0c21c6726481, 0x5b6bed0a147a1e4a},
    {0x9031dc431466b1dc, 0x775814a8494e87e2},
    {0x9095f1abc540ca6b, 0x25a59f95591d3369},
    {0x90fa4c8beee4b12a, 0x97e9494a5eda5b0f},
    {0x915eed13c89689d3, 0x4fb5577d69ec8f1c},
    {0x91c3d373ab11c336, 0x0fd6d8e0ae5ac9d8},
    {0x9228ffdc10a051ac, 0xfcc911ca996308c7},
    {0x928e727d9531f9ac, 0x155bef4f4a408d4e},
    {0x92f42b88f673aa7c, 0x34495863658add37},
    {0x935a2b2f13e6e92b, 0xd339940e9d924ee7},
    {0x93c071a0eef94bc0, 0xcf80bf3ced7215a4},
    {0x9426ff0fab1c04b6, 0x78ae781e504b3fed},
    {0x948dd3ac8ddb7ed3, 0x38dd7bfe34302f47},
    {0x94f4efa8fef70961, 0x2e8afad12551de54},
    {0x955c5336887894d5, 0x179cdd2deb188865},
    {0x95c3fe86d6cc7fee, 0xf52329c7e55c4221},
    {0x962bf1cbb8d9755f, 0xd74b2295db70edd2},
    {0x96942d3720185a00, 0x48ea9b683a9c22c5},
    {0x96fcb0fb20ac4ba2, 0xd9ff779c3306ab72},
    {0x97657d49f17ab08e, 0x507a2ea91c19d7b1},
    {0x97ce9255ec4357ab, 0x0eaab35095b52861},
    {0x9837f0518db8a96f, 0x46ad23182e42f6f6},
    {0x98a1976f7597e995, 0x9a3f3f3fcd09b8c5},
    {0x990b87e266c189a9, 0xce78e18047c36ef2},
    {0x9975c1dd47518c77, 0x42f869619cf2439c},
    {0x99e0459320b7fa64, 0xe43086cb34b5fcaf},
    {0x9a4b13371fd166ca, 0x58a6cf77e5beb8a5},
    {0x9ab62afc94ff864a, 0x311a3b1b9d79c6b7},
    {0x9b218d16f441d63c, 0xebb5f9347a27e2ec},
    {0x9b8d39b9d54e5538, 0xa2a817a2a3cc3f1f},
    {0x9bf93118f3aa4cc1, 0x46ac2629b8815747},
    {0x9c6573682ec32c2d, 0x4e586cdf686429df},
    {0x9cd200db8a0774ca, 0xcb406e3ad9773804},
    {0x9d3ed9a72cffb750, 0xde494cf050e99b0b},
    {0x9dabfdff6367a2a9, 0x8cdc4dffe30eb47c},
    {0x9e196e189d472420, 0x00f9145ac79bbaf0},
    {0x9e872a276f0b98ff, 0x46846142638811ba},
    {0x9ef5326091a111ad, 0xa0911f09ebb9fdd1},
    {0x9f6386f8e28ba650, 0x99c84736435e6432},
    {0x9fd228256400dd05, 0xfb80d520c197dc61},
    {0xa041161b3d0121bd, 0xdf8b6f4d0484a2c7},
    {0xa0b0510fb9714fc2, 0x192dc79edb0fd9a9},
    {0xa11fd9384a344cf7, 0x3a47e99d64571a93},
    {0xa18faeca8544b6e3, 0x8221ca08667640f1},
    {0xa1ffd1fc25cea188, 0x0be9704c0029ada6},
    {0xa27043030c496818, 0x9b7a04ef80cfdea8},
    {0xa2e102153e918f9e, 0x6f99f41381c73d2e},
    {0xa3520f68e802bb92, 0x897a2c914ecbefa0},
    {0xa3c36b345991b47b, 0xe1e25775199c692a},
    {0xa43515ae09e6809e, 0x0d1db4831781e1ef},
    {0xa4a70f0c95768ec4, 0xd76a1b661607d701},
    {0xa5195786be9ef339, 0x6c5e7a37cac3230f},
    {0xa58bef536dbeb6ed, 0xa4780d7681030488},
    {0xa5fed6a9b15138ea, 0x1cbd7f621710701b},
    {0xa6720dc0be08a20b, 0xc52d2157ab991a23},
    {0xa6e594cfeee86b1d, 0x9b778d4f06624259},
    {0xa7596c0ec55ff55b, 0x505a3450b5b8623c},
    {0xa7cd93b4e9653569, 0x9ec5b4d5039f72af},
    {0xa8420bfa298f70d1, 0x24da4dba32f60bd9},
    {0xa8b6d5167b320e08, 0x97a96426c110c874},
    {0xa92bef41fa77771b, 0x3395e0808475ed17},
    {0xa9a15ab4ea7c0ef8, 0x541e24ec3531fa73},
    {0xaa1717a7b5693979, 0x26d192d5f7dddb31},
    {0xaa8d2652ec907629, 0x76310121a6533932},
    {0xab0386ef48868de0, 0x923d2e22820c8895},
    {0xab7a39b5a93ed337, 0x658023b2759e0079},
    {0xabf13edf162675e8, 0xce6eb508c771633b},
    {0xac6896a4be3fe929, 0x5e15b9a1de79764a},
    {0xace0413ff83e5d03, 0xa62373033e27431e},
    {0xad583eea42a14ac6, 0x4980a8c8f59a2ec4},
    {0xadd08fdd43d01491, 0x0bd67b983cca3b70},
    {0xae493452ca35b80e, 0x258dc0b4c35101ec},
    {0xaec22c84cc5c9465, 0x2b0ae97537a936e8},
    {0xaf3b78ad690a4374, 0xdf26101ccbb35033},
    {0xafb51906e75b8661, 0x5221c32306e4386a},
    {0xb02f0dcbb6e04583, 0xb7ac9524371d9a75},
    {0xb0a957366fb7a3c9, 0x67c9570984dea5c3},
    {0xb123f581d2ac258f, 0x87d037e96d215d8e},
    {0xb19ee8e8c94feb08, 0xe217d72c9cab9711},
    {0xb21a31a66618fe3b, 0x7c38a6276cd27208},
    {0xb295cff5e47db4a3, 0x8546cb183ee9fed3},
    {0xb311c412a9112489, 0x3ecf14dc798a519c},
    {0xb38e0e38419fae17, 0x8cda7939ecc7d67a},
    {0xb40aaea2654b9840, 0xe2b913dcf9938360},
    {0xb487a58cf4a9c180, 0x4bd9aeb445c9c1c5},
    {0xb504f333f9de6484, 0x597d89b3754abe9f},
    {0xb58297d3a8b9f0d1, 0xc7a964d4e87196bc},
    {0xb60093a85ed5f76b, 0xb54cc007a799fef6},
    {0xb67ee6eea3b22b8f, 0x5536de2e611e77f3},
    {0xb6fd91e328d17791, 0x07165f0ddd541a5a},
    {0xb77c94c2c9d725e8, 0xd16c3ca6e9bcae4a},
    {0xb7fbefca8ca41e7c, 0x3f0da79f109dffce},
    {0xb87ba337a1743833, 0xac89a8b54cbd898d},
    {0xb8fbaf4762fb9ee9, 0x1b879778566b65a2},
    {0xb97c143756844dbe, 0xabfa653a71b9dc81},
    {0xb9fcd2452c0b9dea, 0xe4d27345588c1571},
    {0xba7de9aebe5fea08, 0xffac314dc38da102},
    {0xbaff5ab2133e45fb, 0x74d519d24593838c},
    {0xbb81258d5b704b6f, 0x0ee2d228feff0a32},
    {0xbc034a7ef2e9fb0c, 0xd7014042c595d95f},
    {0xbc85c9c560e7b269, 0x350c555ba7bde9df},
    {0xbd08a39f580c36be, 0xa8811fb66d0faf7a},
    {0xbd8bd84bb67ed482, 0x894f72e46efb3f23},
    {0xbe0f6809860993e2, 0x499a22c9bab1596e},
    {0xbe935317fc378237, 0xbb7f6e57167312d1},
    {0xbf1799b67a731082, 0xe815d0abcbf0b851},
    {0xbf9c3c248e2486f8, 0x0ee306cee52467c3},
    {0xc0213aa1f0d08db0, 0x6f33b24d1aa75383},
    {0xc0a6956e8836ca8c, 0x86e1a2a3a9ae34a7},
    {0xc12c4cca66709456, 0x7c457d59a50087b5},
    {0xc1b260f5ca0fbb33, 0x73463be57aa79440},
    {0xc238d2311e3d6672, 0x97b5cbe3204a9b88},
    {0xc2bfa0bcfad907c8, 0xb16e0e9bd260d2c7},
    {0xc346ccda24976407, 0x20ec856128b83a42},
    {0xc3ce56c98d21b15d, 0x2d7d2db47bcd0d31},
    {0xc4563ecc5334cb32, 0x985e6f96a74eb094},
    {0xc4de8523c2c07baa, 0x72a88ea405500139},
    {0xc5672a115506dadd, 0x3e2ad0c964dd9f37},
    {0xc5f02dd6b0bbc3d9, 0x6bdf88688dcf2779},
    {0xc67990b5aa245f79, 0x550e68b0e2aec255},
    {0xc70352f04336c51d, 0xd6b206c9a348e8b1},
    {0xc78d74c8abb9b15c, 0xc13a2e3976c0277e},
    {0xc817f681416452b2, 0x5950bfc7fa4cd576},
    {0xc8a2d85c8ffe2c45, 0x30da34fb5b8700e1},
    {0xc92e1a9d517f0ecb, 0xaa059c6248097ed9},
    {0xc9b9bd866e2f27a2, 0x80e1f92a0511697e},
    {0xca45c15afcc72623, 0xc298682d266ad65f},
    {0xcad2265e4290774d, 0xa41b4ad07e37be3f},
    {0xcb5eecd3b38597c8, 0xb4d301cc6ed4e242},
    {0xcbec14fef2727c5c, 0xf4907c8f45ebf6dd},
    {0xcc799f23d11510e5, 0x5ed51263c7641a28},
    {0xcd078b86503dcdd1, 0x884dc62339bdf58d},
    {0xcd95da6a9ff06444, 0xf63641255d03ecfd},
    {0xce248c151f8480e3, 0xe235838f95f2c6ed},
    {0xceb3a0ca5dc6a55d, 0x282b844fb99d5cc9},
    {0xcf4318cf191918c1, 0x2653c7326370087d},
    {0xcfd2f4683f94eeb5, 0x631550e053253c3a},
    {0xd06333daef2b2594, 0xd6d45c6559a4d502},
    {0xd0f3d76c75c5db8c, 0xc31dd17ce1cdbf98},
    {0xd184df6251699ac6, 0x0b8fbb86d56aa3fd},
    {0xd2164c023056bcab, 0x0ff4ec09dbf148b1},
    {0xd2a81d91f12ae45a, 0x12248e57c3de4028},
    {0xd33a5457a3029054, 0x3d58c19c0d98dc35},
    {0xd3ccf099859ac379, 0x6fd958ac78d4c3cb},
    {0xd45ff29e0972c560, 0xf309a8bd4ae80f87},
    {0xd4f35aabcfedfa1f, 0x5921deffa6262c5b},
    {0xd5872909ab75d189, 0xc31dae94544ca179},
    {0xd61b5dfe9f9bce06, 0xdcb3518932fe39f2},
    {0xd6aff9d1e13ba2fd, 0xe776d6371c9672d5},
    {0xd744fccad69d6af4, 0x39a68bb9902d3fde},
    {0xd7da67311797f569, 0xa07e19d426692969},
    {0xd870394c6db32c84, 0x21566fe37b65072f},
    {0xd9067364d44a929b, 0xa04940ead973be13},
    {0xd99d15c278afd7b5, 0xfe873deca3e12bac},
    {0xda3420adba4d8704, 0x4e10b1041b7ec1ac},
    {0xdacb946f2ac9cc71, 0xc40888b2439e38b9},
    {0xdb63714f8e295255, 0x1e6a5107edc5e87c},
    {0xdbfbb797daf23755, 0x3d840d5a9e29aa64},
    {0xdc9467913a4f1c91, 0xbd35669347454448},
    {0xdd2d818508324c20, 0x659e357ada3f94b9},
    {0xddc705bcd378f7f0, 0x56971b4b4efd6e4b},
    {0xde60f4825e0e9123, 0xdd07a2d9e8466859},
    {0xdefb4e1f9d1037f1, 0xecee4f8ad256c9ab},
    {0xdf9612deb8f04420, 0x46b8128c71a24fd0},
    {0xe031430a0d99e627, 0x5a55e0435cbd2054},
    {0xe0ccdeec2a94e111, 0x065895048dd333ca},
    {0xe168e6cfd3295d23, 0x5d3d06eb451d4a1e},
    {0xe2055afffe83d368, 0xa6fc1078c14529b3},
    {0xe2a23bc7d7d91225, 0xe0e49276b5e5d8d4},
    {0xe33f8972be8a5a51, 0x09bfe90795980eed},
    {0xe3dd444c46499618, 0x94441daaaa6db8cf},
    {0xe47b6ca0373da88d, 0x65e24402e2216edb},
    {0xe51a02ba8e26d680, 0xd412ef2f70b028a4},
    {0xe5b906e77c8348a8, 0x1e5e8f4a4edbb0ed},
    {0xe658797368b3a716, 0xef83cffb7b6bc085},
    {0xe6f85aaaee1fce22, 0x7c4ac7d628df28b0},
    {0xe798aadadd5b9cbe, 0xe2c8f240151d1780},
    {0xe8396a503c4bdc68, 0x791790d0ac70c7de},
    {0xe8da9958464b42aa, 0xc6c43346ddb3498d},
    {0xe97c38406c4f8c56, 0xf091cc4f51012da6},
    {0xea1e4756550eb27b, 0x6a77eb42c28a105f},
    {0xeac0c6e7dd24392e, 0xd02d75b3706e54fb},
    {0xeb63b7431736983f, 0xd0f49502cb40362e},
    {0xec0718b64c1cbddc, 0x27ce824402fc25f6},
    {0xecaaeb8ffb03ab40, 0xa5b7735ed7c986e3},
    {0xed4f301ed9942b84, 0x600d2db6a64bfb12},
    {0xedf3e6b1d418a491, 0x21cdb28e8377be38},
    {0xee990f980da3025b, 0x4aef1e031851c991},
    {0xef3eab20e032bc6b, 0x55ae30c8ae253e7f},
    {0xefe4b99bdcdaf5cb, 0x46561cf6948db913},
    {0xf08b3b58cbe8b76a, 0x56b2151c05e270c6},
    {0xf13230a7ad094509, 0x3b0fd0bd6d3233f4},
    {0xf1d999d8b7708cc1, 0x6b79c0472eac5c37},
    {0xf281773c59ffb139, 0xe8980a9cc8f47a4b},
    {0xf329c9233b6bae9c, 0x0078add48cb237c0},
    {0xf3d28fde3a641a5a, 0xa4594191bc33ac54},
    {0xf47bcbbe6db9fdde, 0xed6fe9f569e4c1ac},
    {0xf5257d152486cc2c, 0x7b9d0c7aed980fc3},
    {0xf5cfa433e6537290, 0x65e4527c9e33781e},
    {0xf67a416c733f846d, 0x81897dca4e77a310},
    {0xf7255510c4288238, 0xd1b490ead1a26392},
    {0xf7d0df730ad13bb8, 0xfe90d496d60fb6eb},
    {0xf87ce0e5b2094d9b, 0xbff35cfc575603f7},
    {0xf92959bb5dd4ba74, 0x34b7e1b1c86a6357},
    {0xf9d64a46eb939f35, 0x2d2e093e4110a051},
    {0xfa83b2db722a033a, 0x7c25bb14315d7fcd},
    {0xfb3193cc4227c3f4, 0x6f66a72687c5c9a9},
    {0xfbdfed6ce5f09c48, 0x9da5ff395ecae2e7},
    {0xfc8ec01121e447bb, 0x455d621825da76ce},
    {0xfd3e0c0cf486c174, 0x853f3a5931e0ee03},
    {0xfdedd1b496a89f34, 0xc46757b38a53619b},
    {0xfe9e115c7b8f884b, 0xadd25995e79d2f09},
    {0xff4ecb59511ec8a5, 0x301ba217ef18dd7c},
};
// clang-format on

// ln 2 / 256 in units of 2^-135: the integer part (below 2^127) and the
// next 64 bits of the fraction.
constexpr u128 step_units = wide(0x58b90bfbe8e7bcd5, 0xe4f1d9cc01f97b57);
// The fraction matters because k multiplies it. At the largest |k|, about 3.03 million, dropping
// this 0.627 of a unit would shift the remainder by about 1.9 million units of 2^-135, roughly
// 2^-114, or a quarter of the last place of a result in [1, 2).
constexpr u64 step_fraction = 0xa079a193394c5b16;
constexpr double steps_per_unit = 369.3299304675746;  // 256 / ln 2

// 2^(-8n) / (n + 2)! for n = 0..9 in units of 2^-128, rounded to nearest:
// the coefficients of (e^r - 1 - r) / r^2 in the powers of 2^8 r.
constexpr u128 series[10] = {
    wide(0x8000000000000000, 0x0000000000000000),
    wide(0x002aaaaaaaaaaaaa, 0xaaaaaaaaaaaaaaab),
    wide(0x00000aaaaaaaaaaa, 0xaaaaaaaaaaaaaaab),
    wide(0x0000000222222222, 0x2222222222222222),
    wide(0x00000000005b05b0, 0x5b05b05b05b05b06),
    wide(0x0000000000000d00, 0xd00d00d00d00d00d),
    wide(0x0000000000000001, 0xa01a01a01a01a01a),
    wide(0, 0x002e3bc74aad8e67),
    wide(0, 0x0000049f93edde28),
    wide(0, 0x000000006b9915a0),
};

// From 2^13 on the result may overflow or fall below the normal range (it
// does from about 11356).
constexpr int reach_exponent = 13;

// The high 128 bits of a * b, less than the exact value by under 3 units
// (the low word product and the carries out of the two cross products are
// left out).
inline u128 mul_high(u128 a, u128 b) {
  // Schoolbook split into high and low words. Each partial product of two 64-bit words fits 128
  // bits, so none of them can wrap.
  const u64 a1 = static_cast<u64>(a >> 64), a0 = static_cast<u64>(a);
  const u64 b1 = static_cast<u64>(b >> 64), b0 = static_cast<u64>(b);
  // The sum cannot overflow, since it never exceeds the true high half, and every omission makes
  // it smaller, so the error has one sign. Read as fractions of 2^128, the operands give their
  // product as a fraction: a = b = 2^127 (one half each) gives 2^126, one quarter.
  return u128(a1) * b1 + ((u128(a1) * b0) >> 64) + ((u128(a0) * b1) >> 64);
}

// Both branches give the same layout: sign in bit 127, biased exponent in bits 126 to 112,
// fraction in bits 111 to 0. The masks and shifts in rexp depend on it.
inline u128 bits_of(real x) {
#if VK_INLINE_QUAD_ARITH
  const quad_detail::words w = quad_detail::split(x);
  return wide(w.hi, w.lo);
#else
  return std::bit_cast<u128>(x);
#endif
}

// The inverse of bits_of. It packs and checks nothing, so the caller must already have placed a
// valid exponent field and removed the leading 1 of the significand.
inline real from_bits(u128 b) {
#if VK_INLINE_QUAD_ARITH
  return quad_detail::join({static_cast<u64>(b >> 64), static_cast<u64>(b)});
#else
  return std::bit_cast<real>(b);
#endif
}

}  // namespace

// Writes x as k ln 2 / 256 + r and splits k into 256 (k >> 8) + j, so that e^x = 2^(k >> 8) *
// 2^(j/256) * e^r. For x = 1, k is 369, which gives a power of two of 1, j = 113 and r of about
// 0.000893: 2 * 1.35790 * 1.000894 is about 2.71828. Everything between the unpacking and
// from_bits is integer arithmetic, except the binary64 estimate of k.
real rexp(real x) {
  const u128 bits = bits_of(x);
  const u64 hi = static_cast<u64>(bits >> 64);
  // The mask drops the sign, so the range tests that follow act on |x|.
  const int biased = static_cast<int>((hi >> 48) & 0x7fff);
  // |x| >= 2^13, infinities and NaN to the library; zeros and subnormals
  // (|x| < 2^-16382) give 1.
  if (biased >= 16383 + reach_exponent) return ::expq(x);
  // This must come before the significand is built, because that step sets the leading 1
  // unconditionally, and a zero or subnormal has none.
  if (biased == 0) return VK_R(1.0);
  const bool negative = (hi >> 63) != 0;
  // x in units of 2^-135, modulo 2^128 (the bits above cancel against
  // those of k ln 2 / 256 below), the bits under the unit cut off.
  const u128 sig = (bits & ((u128(1) << 112) - 1)) | (u128(1) << 112);
  // The value is sig * 2^(biased - 16383 - 112), and counting in units of 2^-135 adds 135 to the
  // exponent. For x = 1 the shift is 23 and the exact count is 2^135, which leaves 0 modulo 2^128.
  // That loss is harmless because only the difference from times_step(k) is used.
  const int shift = biased - 16383 - 112 + 135;  // at most 35
  // The test against -128 keeps the shift count in the defined range. For |x| below 2^-135 no bit
  // reaches the unit, X is 0 and the result is 1.
  u128 X = shift >= 0 ? sig << shift : shift > -128 ? sig >> -shift : 0;
  // Negation modulo 2^128 is the two's complement, which is the form times_step gives for a
  // negative k, so the subtraction needs no separate case for sign.
  if (negative) X = -X;
  // k = floor(x * 256 / ln 2), chosen in binary64 (x by its bits, the
  // fraction cut to 52 bits; below binary64's normal range read as a
  // subnormal, as good as 0 here) and corrected by a step when that lands
  // beside it; R = x - k ln 2 / 256 in [0, step_units + 1] (times_step(k +
  // 1) - times_step(k) is step_units or one more, so either correction
  // lands in that range).
  const int e64 = biased - 16383 + 1023;
  // The 52 fraction bits are the 48 in the high word followed by the top 4 of the low word.
  // Cutting instead of rounding leaves a relative error below 2^-52, which the correction of k
  // absorbs.
  const double xd = std::bit_cast<double>(
      (static_cast<u64>(negative) << 63) | (static_cast<u64>(e64 > 0 ? e64 : 0) << 52) |
      ((hi & ((u64(1) << 48) - 1)) << 4) | (static_cast<u64>(bits) >> 60));
  // The floor, not truncation, keeps the remainder nonnegative for negative x as well: x = -1
  // gives -369.33, so k = -370 and r is about 0.001814.
  long long k = static_cast<long long>(std::floor(xd * steps_per_unit));
  // n times the step, modulo 2^128, rounded down to a whole unit. The conversion of a negative n
  // to u128 wraps, which is right modulo 2^128, while the fraction's product must be signed so
  // that its shift rounds down: n = -1 gives -step_units - 1. With |n| near 2^22 at most, that
  // signed product stays far inside 128 bits.
  const auto times_step = [](long long n) {
    return u128(n) * step_units + static_cast<u128>((i128(n) * step_fraction) >> 64);
  };
  u128 R = X - times_step(k);
  // Read as signed, a negative R means that k was one too large. The test works because step_units
  // is below 2^127, so a remainder in range never has its top bit set. The estimate misses only
  // when x lies right beside a multiple of the step, so a faulty R is just outside one end of the
  // range.
  if (static_cast<i128>(R) < 0) {
    --k;
    R = X - times_step(k);
  } else if (R > step_units) {
    // Here k was one too small. A tiny negative x whose X is 0 takes this path: the floor gives k
    // = -1 and R = step_units + 1, and the step up to k = 0 gives R = 0 and a result of exactly 1.
    ++k;
    R = X - times_step(k);
  }
  // q = (e^r - 1 - r) / r^2 by Horner's rule in s = 2^8 r (units of
  // 2^-128, s below 0.73); the three innermost steps fit a word.
  const u128 s = R << 1;
  // The top word of s is precise enough for the small high-order terms, and it makes each of their
  // products a single 64 by 64 multiplication.
  const u64 s1 = static_cast<u64>(s >> 64);
  // h counts units of 2^-128 like the table. The casts lose nothing, since the high words of
  // series[7] to series[9] are zero, and the sums stay well below 2^64. From series[6] on the
  // coefficients need more than one word, so q takes over.
  u64 h = static_cast<u64>(series[9]);
  h = static_cast<u64>(series[8]) + static_cast<u64>((u128(s1) * h) >> 64);
  h = static_cast<u64>(series[7]) + static_cast<u64>((u128(s1) * h) >> 64);
  u128 q = series[6] + ((u128(s1) * h) >> 64);
  // The factor 2^(-8n) in each coefficient cancels the 2^(8n) in s^n, so the sum is in plain
  // powers of r. q ends just above one half, since series[0] is 1/2 and the next coefficient is
  // about 0.00065, so no addition can overflow.
  for (int n = 5; n >= 0; --n) q = series[n] + mul_high(s, q);
  // p = e^r - 1 = r + r^2 q in units of 2^-135; then 2^(j/256) (1 + p) in
  // units of 2^-127, in [1, 2]. Its error: half a unit from the table, half
  // a unit and 3/128 from the last product and its rounding, under a tenth
  // of a unit from the reduction and the series: below 2^-126 in all, 2^-14
  // units in the last place of the result before its one rounding.
  const u128 P = R + (mul_high(mul_high(s, s), q) >> 9);
  // The mask gives a j in 0..255 for negative k too, and it matches the k >> 8 that rounds down: k
  // = -370 gives j = 142 and k >> 8 = -2, and -2 * 256 + 142 = -370.
  const int j = static_cast<int>(k & 255);
  const u128 t = wide(exp2_fraction[j][0], exp2_fraction[j][1]);
  // Units of 2^-127 times units of 2^-135, with 128 bits dropped by mul_high, leave units of
  // 2^-134. The shift by 7 brings the product to the table's units, and adding 64 first rounds it
  // to nearest.
  const u128 v = t + ((mul_high(t, P) + 64) >> 7);
  // With |x| below 2^13, k >> 8 lies between -11819 and 11818, so the biased exponent stays
  // between 4564 and 28202 even after the possible increments below. The result is therefore
  // always a normal number, and no overflow test is needed.
  long long e = (k >> 8) + 16383;
  u128 m;
  // An unsigned sum smaller than one of its terms has wrapped past 2^128, which is 2 in these
  // units. The wrapped v has lost its leading 1, so the significand is set to 1 and the exponent
  // raised instead.
  if (v < t) {  // 2 after the carry out of the sum
    m = u128(1) << 112;
    ++e;
  } else {
    // 113 bits, rounded to nearest by the 15 below (ties to even).
    const u64 rest = static_cast<u64>(v) & 0x7fff;
    // The discarded bits were saved in rest before this shift, and the parity in the next line is
    // that of the shifted m.
    m = v >> 15;
    // At exactly half, rest is 0x4000: an even m compares it with 0x4000 and stays, an odd m
    // compares it with 0x3fff and goes up to even.
    m += static_cast<u128>(rest > 0x4000 - static_cast<u64>(m & 1));
    // Only an m of 113 ones rounds up to 2^113. Halving it is exact and gives 2^112, a significand
    // of 1 in the next binade.
    if ((m >> 113) != 0) {
      m >>= 1;
      ++e;
    }
  }
  // The mask removes the leading 1 at bit 112, which the format leaves implicit and which would
  // otherwise collide with the exponent's lowest bit. The sign bit stays 0, as e^x is positive.
  return from_bits((u128(static_cast<u64>(e)) << 112) | (m & ((u128(1) << 112) - 1)));
}

}  // namespace vk

#endif
