"""An evolution strategy: antithetic Gaussian perturbations, rank-based shaping.

Every random number of a generation comes from a generator seeded with
(seed, generation), so a generation can be recomputed from the centre alone:
a run resumed from its results table takes exactly the same steps.

With bounds, every member is clipped into them before it is judged, and so
is the centre after each step: a parameter outside its bounds (a time
constant below the Euler step) builds no controller.
"""

import numpy as np


def centred_ranks(fitness):
    """Fitness replaced by its rank, scaled to [-0.5, 0.5]; ties share a rank."""
    fitness = np.asarray(fitness, dtype=np.float64)
    order = np.argsort(fitness, kind="stable")
    ranks = np.empty(len(fitness))
    ranks[order] = np.arange(len(fitness), dtype=np.float64)
    for value in np.unique(fitness):  # equal fitness, equal weight
        same = fitness == value
        ranks[same] = ranks[same].mean()
    return ranks / max(1, len(fitness) - 1) - 0.5


class EvolutionStrategy:
    """Searches around a centre; the population is `pairs` mirrored pairs.

    `bounds`: None, or (lower, upper) arrays as a controller's
    parameter_bounds gives them (-inf and inf where unbounded).
    """

    def __init__(self, centre, population, sigma, learning_rate, seed, bounds=None):
        if population < 2 or population % 2:
            raise ValueError(f"the population must be an even number of at least 2, got {population}")
        centre = np.array(centre, dtype=np.float64)
        if bounds is None:
            self.lower = self.upper = None
        else:
            self.lower, self.upper = (np.array(b, dtype=np.float64) for b in bounds)
            if self.lower.shape != centre.shape or self.upper.shape != centre.shape:
                raise ValueError(f"bounds for {len(centre)} parameters must be two arrays of "
                                 f"{len(centre)}, got {self.lower.shape} and {self.upper.shape}")
        self.centre = self.clip(centre)
        self.pairs = population // 2
        self.sigma, self.learning_rate, self.seed = sigma, learning_rate, seed

    def _noise(self, generation):
        rng = np.random.default_rng([self.seed, generation])
        return rng.standard_normal((self.pairs, len(self.centre)))

    def episode_seeds(self, generation, count):
        """The environment seeds every member of this generation is judged on."""
        rng = np.random.default_rng([self.seed, generation, 1])
        return rng.integers(0, 2**31 - 1, size=count)

    def clip(self, members):
        """`members` (one vector or rows of them) within the bounds."""
        if self.lower is None:
            return members
        return np.clip(members, self.lower, self.upper)

    def ask(self, generation):
        """The centre, then centre + sigma * noise, then centre - sigma * noise,
        each clipped into the bounds."""
        noise = self._noise(generation)
        return self.clip(np.vstack([self.centre, self.centre + self.sigma * noise,
                                    self.centre - self.sigma * noise]))

    def tell(self, generation, fitness):
        """Moves the centre along the shaped fitness of ask(generation)'s members."""
        fitness = np.asarray(fitness, dtype=np.float64)
        noise = self._noise(generation)
        shaped = centred_ranks(fitness[1:])
        plus, minus = shaped[:self.pairs], shaped[self.pairs:]
        gradient = (plus - minus) @ noise / (2 * self.pairs * self.sigma)
        self.centre = self.clip(self.centre + self.learning_rate * gradient)
