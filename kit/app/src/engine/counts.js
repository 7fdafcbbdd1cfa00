// (filled in by the engine work)
export {};
