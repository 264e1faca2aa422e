// The ESM entry: the same API as index.cjs.
import api from "./index.cjs";

export const { convert, map, formats, usage, QuarnelError } = api;
export default api;
