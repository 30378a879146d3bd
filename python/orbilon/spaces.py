"""Boxes of values, with the parts of Gymnasium's ``spaces.Box`` that
environments and their users touch: shape, low, high, dtype, sample(),
contains() and seed()."""

import numpy as np


class Box:
    """The values of ``shape`` with low <= value <= high, elementwise."""

    def __init__(self, low, high, shape, dtype=np.float32):
        self.dtype = np.dtype(dtype)
        self.shape = tuple(int(n) for n in shape)
        self.low = np.broadcast_to(np.asarray(low, dtype=self.dtype), self.shape).copy()
        self.high = np.broadcast_to(np.asarray(high, dtype=self.dtype), self.shape).copy()
        self._np_random = None

    @property
    def np_random(self):
        if self._np_random is None:
            self._np_random = np.random.default_rng()
        return self._np_random

    def seed(self, seed=None):
        self._np_random = np.random.default_rng(seed)
        return [seed]

    def sample(self):
        """A value drawn uniformly where the box is bounded, exponentially
        above a finite low where it is not."""
        rng = self.np_random
        bounded = np.isfinite(self.high)
        value = np.empty(self.shape, dtype=np.float64)
        value[bounded] = rng.uniform(self.low[bounded], self.high[bounded])
        value[~bounded] = self.low[~bounded] + rng.exponential(size=int((~bounded).sum()))
        return value.astype(self.dtype)

    def contains(self, x):
        try:
            a = np.asarray(x)
        except Exception:
            return False
        if a.shape != self.shape or not np.can_cast(a.dtype, self.dtype, "same_kind"):
            return False
        return bool(np.all(a >= self.low) and np.all(a <= self.high))

    def __contains__(self, x):
        return self.contains(x)

    def __eq__(self, other):
        return (isinstance(other, Box) and self.shape == other.shape
                and self.dtype == other.dtype and np.array_equal(self.low, other.low)
                and np.array_equal(self.high, other.high))

    def __repr__(self):
        return f"Box({self.low.min()}, {self.high.max()}, {self.shape}, {self.dtype})"
