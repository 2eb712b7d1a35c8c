// Removed once the controller lands.
namespace qm {}
